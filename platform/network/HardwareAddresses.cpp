/*
 * Lists the network interfaces under the sysfs class/net folder whose link type is Ethernet, in
 * name order. Interfaces with no device entry are skipped, and so are USB ones when builtInOnly is
 * set. Each address comes first from the permanent-address reader in a process-wide atomic, which
 * by default queries the driver through ethtool. Failing that, it comes from the interface's sysfs
 * address file. ScopedPermanentAddressReader swaps the reader for its lifetime and restores the
 * previous one afterwards.
 */
#include "platform/network/HardwareAddresses.h"

#include <dirent.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/sysinfo/PseudoFile.h"

namespace platform::network {

namespace {

// The link type of Ethernet and of the interfaces that look like it (ARPHRD_ETHER).
constexpr const char* kEthernetType = "1";
// Room for the longest hardware address the kernel knows (its MAX_ADDR_LEN).
constexpr uint32_t kMaxHardwareAddressLength = 32;  // bytes

// Asks the driver through the ethtool interface, which needs no privilege for this query.
bool readPermanentAddressFromDriver(const char* interfaceName, HardwareAddress& address) {
    const size_t nameLength = std::strlen(interfaceName);
    // ifr_name holds IFNAMSIZ bytes, including a terminating zero, so a name of that length or
    // more cannot be passed.
    if (nameLength >= IFNAMSIZ) {
        return false;
    }
    // The socket only serves as a handle for the interface ioctl and is closed before the result
    // is read.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // The request is a header followed by room for the longest hardware address.
    alignas(ethtool_perm_addr) uint8_t request[sizeof(ethtool_perm_addr) + kMaxHardwareAddressLength] = {};
    ethtool_perm_addr header{};
    header.cmd = ETHTOOL_GPERMADDR;
    // size tells the driver how much room follows the header; the driver writes the address's
    // actual length back into it.
    header.size = kMaxHardwareAddressLength;
    std::memcpy(request, &header, sizeof(header));
    ifreq interface {};
    std::memcpy(interface.ifr_name, interfaceName, nameLength);
    interface.ifr_data = reinterpret_cast<char*>(request);
    const bool known = ::ioctl(fd, SIOCETHTOOL, &interface) == 0;
    ::close(fd);
    // Copies the header back out of request to read the length the driver wrote.
    std::memcpy(&header, request, sizeof(header));
    // A length that differs from the address type's size is refused, so a different kind of
    // hardware address is never copied in.
    if (!known || header.size != address.size()) {
        return false;
    }
    std::memcpy(address.data(), request + sizeof(header), address.size());
    return true;
}

std::atomic<PermanentAddressReader>& permanentAddressReader() {
    // Made on first use. Being atomic, it lets a scoped replacement and concurrent listings
    // exchange and load it without a lock.
    static std::atomic<PermanentAddressReader> reader{readPermanentAddressFromDriver};
    return reader;
}

bool isAllZero(const HardwareAddress& address) {
    return std::all_of(address.begin(), address.end(), [](uint8_t byte) { return byte == 0; });
}

// lstat, so a link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// USB adapters plug in from outside; everything else on a device is part of the machine.
bool isOnUsb(const std::string& interfaceFolder) {
    char target[PATH_MAX];
    const std::string link = interfaceFolder + "/device/subsystem";
    // One byte is held back for the terminator, which readlink does not write.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    // Compares the last part of the link target; a target ending in /bus/usb gives "usb".
    return std::strcmp(slash != nullptr ? slash + 1 : target, "usb") == 0;
}

int listInterfaceNames(const std::string& folder, std::vector<std::string>& names) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        // Fails with opendir's error number, leaving names as it was.
        return errno;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    // The whole vector is sorted, so the order of interfaces does not depend on the directory's
    // order.
    std::sort(names.begin(), names.end());
    return 0;
}

// Fills interface.address and interface.errorNumber; false when the interface is to be skipped.
bool readAddress(const std::string& interfaceFolder, EthernetInterface& interface) {
    // Loaded once per interface, so a reader swapped mid-listing affects only later interfaces.
    const PermanentAddressReader reader = permanentAddressReader().load();
    HardwareAddress permanent{};
    // A null reader, a failed query or an all-zero permanent address falls back to the sysfs file.
    if (reader != nullptr && reader(interface.name.c_str(), permanent) && !isAllZero(permanent)) {
        interface.address = permanent;
        interface.errorNumber = 0;
        return true;
    }
    std::string text;
    interface.address = HardwareAddress{};
    // On a read error the interface is still listed, with a zero address and that error number.
    interface.errorNumber = sysinfo::readPseudoFile(interfaceFolder + "/address", text);
    if (interface.errorNumber == 0 &&
        !parseHardwareAddress(sysinfo::trimWhiteSpace(text), interface.address)) {
        // Text that does not parse counts as EINVAL.
        interface.errorNumber = EINVAL;
    }
    // Skipped only when the file was read and parsed but held all zeros.
    return interface.errorNumber != 0 || !isAllZero(interface.address);
}

}  // namespace

int listEthernetInterfaces(bool builtInOnly, std::vector<EthernetInterface>& out) {
    const std::string netFolder = sysinfo::sysfsRoot() + "/class/net";
    std::vector<std::string> names;
    // Only a failure to list the folder fails the call; out is then left as it was.
    if (int error = listInterfaceNames(netFolder, names)) {
        return error;
    }
    std::vector<EthernetInterface> found;
    for (const std::string& name : names) {
        const std::string folder = netFolder + "/" + name;
        std::string type;
        // Skips an interface whose type file cannot be read or is not Ethernet, one with no device
        // entry, and one on USB when builtInOnly is set.
        if (sysinfo::readPseudoFile(folder + "/type", type) != 0 ||
            sysinfo::trimWhiteSpace(type) != kEthernetType || !exists(folder + "/device") ||
            (builtInOnly && isOnUsb(folder))) {
            continue;
        }
        EthernetInterface interface { name, HardwareAddress{}, 0 };
        if (readAddress(folder, interface)) {
            found.push_back(std::move(interface));
        }
    }
    // out is replaced only here, on success.
    out = std::move(found);
    return 0;
}

ScopedPermanentAddressReader::ScopedPermanentAddressReader(PermanentAddressReader reader)
    : previous_(permanentAddressReader().exchange(reader)) {}

ScopedPermanentAddressReader::~ScopedPermanentAddressReader() {
    permanentAddressReader().store(previous_);
}

bool parseHardwareAddress(const std::string& text, HardwareAddress& address) {
    // Six pairs of hexadecimal digits with a colon between pairs.
    constexpr size_t kTextLength = 17;
    // Exactly 17 characters, as in "aa:bb:cc:dd:ee:ff".
    if (text.size() != kTextLength) {
        return false;
    }
    HardwareAddress parsed{};
    for (size_t index = 0; index < parsed.size(); ++index) {
        const size_t at = index * 3;
        // Pair index starts at character index × 3, and each pair after the first needs a colon
        // before it: pair 1 reads characters 3 and 4, after the colon at 2.
        if (index > 0 && text[at - 1] != ':') {
            return false;
        }
        uint8_t value = 0;
        for (size_t digit = 0; digit < 2; ++digit) {
            const char c = text[at + digit];
            uint8_t nibble = 0;
            if (c >= '0' && c <= '9') {
                nibble = static_cast<uint8_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                nibble = static_cast<uint8_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                nibble = static_cast<uint8_t>(c - 'A' + 10);
            } else {
                return false;
            }
            // Two digits make one byte, high nibble first: 'a' then 'F' gives 0xaf.
            value = static_cast<uint8_t>(value << 4 | nibble);
        }
        parsed[index] = value;
    }
    // address is written only when the whole text parses.
    address = parsed;
    return true;
}

}  // namespace platform::network
