// Facts about the machine's hardware: its serial number, the hardware addresses of its Ethernet-class
// interfaces (the settings store's machine-bound key takes the first built-in one), and the IPv4 and
// IPv4 broadcast addresses of its active network interfaces. Static operations that read the system on
// every call; safe on any thread.
#pragma once

#include <list>
#include <vector>

#include "platform/network/Ipv4Interfaces.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDHardwareInfo {
public:
    QDHardwareInfo() = delete;

    // The machine's serial number (readable by root only); out is emptied first. 2001
    // (QDError::eSomeError) with "Failed to get platform expert" when the firmware gives no machine table,
    // with "Failed to get system serial number from platform expert" when it gives no serial number.
    static QDResult getSerialNumber(QDString& out);
    // The hardware addresses of the Ethernet-class interfaces (only the built-in ones with builtInOnly) as
    // 12 lower-case hexadecimal digits each, in a stable order (see the source); out is emptied first.
    // An interface whose address cannot be read is logged as a warning and skipped; 2008
    // (QDError::eNotFound) when no interface gives an address.
    static QDResult getMACAddresses(std::list<QDString>& out, bool builtInOnly);
    // The IPv4 addresses of the active interfaces as dotted texts; out is emptied first. 2008 with "Failed
    // to find any IPv4 addresses" when there is none.
    static QDResult getIPAddressList(std::list<QDString>& out);
    // The broadcast address (address OR NOT mask) of each IPv4 address with its mask, as "%d.%d.%d.%d";
    // out is emptied first. 2008 with "Failed to find any IPv4 broadcast addresses" when there is none.
    static QDResult getIPBroadcastAddressList(std::list<QDString>& out);

private:
    friend class QDHardwareInfoTestPeer;

    // The broadcast addresses of interfaces whose address and mask lists have the same, non-zero length,
    // appended to out; pairs that do not parse are skipped.
    static void collectBroadcastAddresses(const std::vector<platform::network::Ipv4Interface>& interfaces,
                                          std::list<QDString>& out);
};
