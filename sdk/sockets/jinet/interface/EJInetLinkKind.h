// The kinds of network link the link monitor reports, and their names for log lines.
#pragma once

#include <cstdint>

namespace sockets::jinet {

enum EJInetLinkKind : uint32_t {
    eLinkNotConnected = 0,
    eLinkEthernet = 1,
    eLinkWireless = 2,
    eLinkCellular = 3,
    eLinkVpn = 4,
};

// "Not connected", "Ethernet", "Wireless", "Cellular", "VPN"; "Unknown" for any other value.
const char* getLinkKindName(uint32_t kind);

}  // namespace sockets::jinet
