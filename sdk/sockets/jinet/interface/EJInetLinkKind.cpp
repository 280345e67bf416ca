/*
 * Turns a link-kind number into a fixed name for log lines, one literal per EJInetLinkKind value.
 */
#include "sockets/jinet/interface/EJInetLinkKind.h"

namespace sockets::jinet {

const char* getLinkKindName(uint32_t kind) {
    switch (kind) {
        case eLinkNotConnected:
            return "Not connected";
        case eLinkEthernet:
            return "Ethernet";
        case eLinkWireless:
            return "Wireless";
        case eLinkCellular:
            return "Cellular";
        case eLinkVpn:
            return "VPN";
        // The parameter is a plain uint32_t, so any number outside 0-4 lands here.
        default:
            return "Unknown";
    }
}

}  // namespace sockets::jinet
