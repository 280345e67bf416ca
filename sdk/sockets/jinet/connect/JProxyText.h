// The two texts that name a proxy, shared by its two value forms: one cut for log lines, and one
// whole that identifies it to authenticators and keys its stored credentials.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// hostText, ":" and the port in decimal, cut to 64 bytes.
QDString getProxyLogText(const QDString& hostText, uint16_t port);
// hostText, " : " and the port in decimal, whole.
QDString getProxyIdText(const QDString& hostText, uint16_t port);

}  // namespace sockets::jinet
