// The texts callers name servers with when they ask the network service for a socket provider,
// and the extra header fields of a WebSocket handshake.
#pragma once

#include <vector>

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jinet {

// Address texts (IPv4 literals or host names), in order.
using TAddressList = std::vector<QDString>;
// One address text.
using TAddress = QDString;

namespace JInetInterface {
// Header fields as name and value, in order.
using THttpHeaderList = jhttp::JHttpHeaderList;
}  // namespace JInetInterface

}  // namespace sockets::jinet
