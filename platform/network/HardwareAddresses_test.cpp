/*
 * Tests listEthernetInterfaces against a fake sysfs tree, parseHardwareAddress against fixed
 * texts, and one listing of the real machine. Each fixture test builds its folders and links in a
 * FakeTree. It points the sysfs and proc roots at that tree and installs a null permanent-address
 * reader, so current addresses are used unless a test installs its own reader. list() turns each
 * result into "name=hex/errno" text so that a whole list is checked in one comparison.
 */
#include "platform/network/HardwareAddresses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace platform::network {
namespace {

// A fake /sys/class/net as the kernel lays it out: each interface a folder with its link type, its
// current address and, unless virtual, a device link whose subsystem tells the bus.
class HardwareAddressesFake : public ::testing::Test {
protected:
    // A null bus makes a virtual interface with no device link. Otherwise the device link resolves
    // from sys/class/net/<name> three levels up to sys/devices/<name>, whose subsystem link
    // resolves two levels up to sys/bus/<bus>.
    void addInterface(const std::string& name, const char* type, const char* address, const char* bus) {
        const std::string folder = "sys/class/net/" + name;
        // Values end in a newline, as sysfs files do, so the listing is exercised with the
        // trailing newline.
        tree_.writeFile(folder + "/type", std::string(type) + "\n");
        tree_.writeFile(folder + "/address", std::string(address) + "\n");
        if (bus != nullptr) {
            const std::string device = "sys/devices/" + name;
            tree_.makeLink(device + "/subsystem", "../../bus/" + std::string(bus));
            tree_.makeLink(folder + "/device", "../../../devices/" + name);
        }
    }

    std::vector<std::string> list(bool builtInOnly) {
        std::vector<EthernetInterface> interfaces;
        // EXPECT rather than ASSERT, so a failed listing still returns its (empty) description for
        // the caller's comparison.
        EXPECT_EQ(listEthernetInterfaces(builtInOnly, interfaces), 0);
        std::vector<std::string> described;
        for (const EthernetInterface& interface : interfaces) {
            char text[64];
            const HardwareAddress& a = interface.address;
            // Lower-case hex from %02x, so "00:00:00:00:00:0A" on eth10 reads back as
            // "eth10=00000000000a/0".
            std::snprintf(text, sizeof(text), "%s=%02x%02x%02x%02x%02x%02x/%d", interface.name.c_str(), a[0],
                          a[1], a[2], a[3], a[4], a[5], interface.errorNumber);
            described.emplace_back(text);
        }
        return described;
    }

    testing::FakeTree tree_;
    // Declared after tree_, so the roots are built once the tree exists and are put back before
    // the tree is destroyed.
    sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
    ScopedPermanentAddressReader noPermanent_{nullptr};
};

// Interfaces are added out of order so that the sort is tested. lo (type 772) and ib0 (type 32)
// are not Ethernet, br0 has no device, and zero0's all-zero address is skipped. bad0's dashes fail
// to parse, so it stays with a zero address and errno 22.
TEST_F(HardwareAddressesFake, ListsEthernetDevicesInNameOrder) {
    addInterface("wlan0", "1", "00:00:00:00:00:03", "pci");
    addInterface("eth1", "1", "00:00:00:00:00:02", "pci");
    addInterface("eth0", "1", "00:00:00:00:00:01", "pci");
    addInterface("eth10", "1", "00:00:00:00:00:0A", "platform");
    addInterface("lo", "772", "00:00:00:00:00:00", nullptr);
    addInterface("br0", "1", "02:42:ac:11:00:02", nullptr);
    addInterface("ib0", "32", "00:00:00:00:00:05", "pci");
    addInterface("usb0", "1", "00:00:00:00:00:04", "usb");
    addInterface("zero0", "1", "00:00:00:00:00:00", "pci");
    addInterface("bad0", "1", "00-00-00-00-00-06", "pci");

    // Byte order of names puts eth10 after eth1, because "eth1" is a prefix of it.
    const std::vector<std::string> all = {"bad0=000000000000/22", "eth0=000000000001/0",
                                          "eth1=000000000002/0",  "eth10=00000000000a/0",
                                          "usb0=000000000004/0",  "wlan0=000000000003/0"};
    EXPECT_EQ(list(false), all);
    // Only usb0, whose device sits on the usb bus, drops out.
    const std::vector<std::string> builtIn = {"bad0=000000000000/22", "eth0=000000000001/0",
                                              "eth1=000000000002/0", "eth10=00000000000a/0",
                                              "wlan0=000000000003/0"};
    EXPECT_EQ(list(true), builtIn);
}

// eth0's permanent address differs from its current one, eth1's reader answers zeros, and every
// other name gets false.
bool knowsEth0(const char* interfaceName, HardwareAddress& address) {
    if (std::strcmp(interfaceName, "eth0") == 0) {
        address = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        return true;
    }
    if (std::strcmp(interfaceName, "eth1") == 0) {
        address = {};
        return true;
    }
    return false;
}

// eth0 shows its permanent address, and eth1 falls back to its current one. eth2's reader gives
// nothing and its current address is zeros, so it is skipped.
TEST_F(HardwareAddressesFake, PrefersThePermanentAddress) {
    ScopedPermanentAddressReader reader(knowsEth0);
    addInterface("eth0", "1", "02:00:00:00:00:01", "pci");
    addInterface("eth1", "1", "00:00:00:00:00:02", "pci");
    addInterface("eth2", "1", "00:00:00:00:00:00", "pci");
    // eth1's driver answers zeros, which is no address; eth2 has none at all.
    const std::vector<std::string> expected = {"eth0=001122334455/0", "eth1=000000000002/0"};
    EXPECT_EQ(list(true), expected);
}

// Without sys/class/net the call fails with ENOENT and leaves the one-element vector as it was.
// Once the folder exists, success replaces the vector with an empty list rather than appending to
// it.
TEST_F(HardwareAddressesFake, MissingFolderIsAnError) {
    std::vector<EthernetInterface> interfaces(1);
    EXPECT_EQ(listEthernetInterfaces(true, interfaces), ENOENT);
    EXPECT_EQ(interfaces.size(), 1u);
    tree_.makeFolder("sys/class/net");
    EXPECT_EQ(listEthernetInterfaces(true, interfaces), 0);
    EXPECT_TRUE(interfaces.empty());
}

// Both cases of hex digits are accepted. On failure the 9s must survive, showing that the address
// is untouched.
TEST(HardwareAddresses, ParsesColonSeparatedPairs) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"00:1a:2B:3c:4D:ff", true},
        {"00:1a:2b:3c:4d", false},
        {"00:1a:2b:3c:4d:ff:", false},
        {"001a2b3c4dff", false},
        {"00-1a-2b-3c-4d-ff", false},
        {"0g:1a:2b:3c:4d:ff", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HardwareAddress address{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(parseHardwareAddress(c.text, address), c.valid);
        const HardwareAddress expected =
            c.valid ? HardwareAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff} : HardwareAddress{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(address, expected);
    }
}

// Only success and non-empty names are checked, since the real interfaces differ from machine to
// machine.
TEST(HardwareAddresses, RealMachineListsWithoutError) {
    std::vector<EthernetInterface> interfaces;
    EXPECT_EQ(listEthernetInterfaces(false, interfaces), 0);
    for (const EthernetInterface& interface : interfaces) {
        EXPECT_FALSE(interface.name.empty());
    }
}

}  // namespace
}  // namespace platform::network
