// The address a CDA run reports when it ended on none: no host name, IPv4 0 and the IPv6
// any-address, made with the configuration's address resolver (none without a configuration).
#pragma once

#include "sockets/jinet/address/JAddress.h"

namespace sockets::jinet {

class JInetConfig;

JAddressPtr makeCdaEmptyAddress(const JInetConfig* config);

}  // namespace sockets::jinet
