// The hardware addresses of the machine's Ethernet-class interfaces, read from /sys/class/net under the
// sysfs root of FileSystemRoots.h. An interface counts when its link type is Ethernet (1, which includes
// wireless) and it sits on a device (virtual interfaces such as bridges, tunnels and containers' pairs
// have none); built-in ones are those whose device is not on USB. The address is the interface's
// permanent one when its driver knows it, else the current one, so that a changed address does not
// change the answer. Interfaces come in byte order of their names, so that the list is stable from one
// run to the next. Safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::network {

using HardwareAddress = std::array<uint8_t, 6>;

struct EthernetInterface {
    std::string name;         // the kernel's interface name, such as "eth0"
    HardwareAddress address;  // valid when errorNumber is 0
    int errorNumber;          // 0, or the errno of reading or parsing (EINVAL) the address
};

// The Ethernet-class interfaces that sit on a device (only built-in ones with builtInOnly), skipping those
// whose address is all zeros. 0, or the errno of listing the interfaces (out then untouched).
int listEthernetInterfaces(bool builtInOnly, std::vector<EthernetInterface>& out);

// Reads the permanent address of the named interface into address; false when the driver does not know
// one. The standard reader asks the driver (ethtool); tests replace it.
using PermanentAddressReader = bool (*)(const char* interfaceName, HardwareAddress& address);

// Replaces the reader for its lifetime (a null reader knows no permanent addresses) and puts the previous
// one back at its end. For tests, set while no other thread lists interfaces.
class ScopedPermanentAddressReader {
public:
    explicit ScopedPermanentAddressReader(PermanentAddressReader reader);
    ~ScopedPermanentAddressReader();
    ScopedPermanentAddressReader(const ScopedPermanentAddressReader&) = delete;
    ScopedPermanentAddressReader& operator=(const ScopedPermanentAddressReader&) = delete;

private:
    PermanentAddressReader previous_;
};

// "aa:bb:cc:dd:ee:ff" (either case) into address; false for anything else.
bool parseHardwareAddress(const std::string& text, HardwareAddress& address);

}  // namespace platform::network
