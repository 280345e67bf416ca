/*
 * Tests QDHardwareInfo against a fake file tree that stands in for the system folders, with the
 * platform's roots pointed at it for each test. The hardware-address tests trace the fixed merge
 * order, including addresses that each come before the other. They also cover the built-in filter,
 * unreadable interfaces, the empty and unlistable cases and the serial number. A friend peer
 * reaches the private broadcast helper with hand-made interfaces, and the last test reads the real
 * machine's IPv4 lists, so it accepts either outcome.
 */
#include "qdrt/platform/QDHardwareInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/network/HardwareAddresses.h"
#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/log/testing/QDLogCapture.h"

class QDHardwareInfoTestPeer {
public:
    // Runs the private helper on the given interfaces and returns its texts as std::string, so
    // gtest can compare and print them.
    static std::vector<std::string> broadcasts(
        const std::vector<platform::network::Ipv4Interface>& interfaces) {
        std::list<QDString> out;
        QDHardwareInfo::collectBroadcastAddresses(interfaces, out);
        std::vector<std::string> texts;
        for (const QDString& text : out) {
            texts.emplace_back(text.c_str());
        }
        return texts;
    }
};

namespace {

// Copies to std::string so EXPECT_EQ can compare with a vector literal and print any difference.
std::vector<std::string> texts(const std::list<QDString>& list) {
    std::vector<std::string> out;
    for (const QDString& text : list) {
        out.emplace_back(text.c_str());
    }
    return out;
}

// A fake /sys with Ethernet interfaces on devices; permanent addresses are unknown.
class QDHardwareInfoFake : public ::testing::Test {
protected:
    // Log capture is attached for each test so warnings can be read back; a failed attach stops
    // the test.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    // Builds one interface: its type and address files, plus a device link to a devices folder
    // whose subsystem link names the bus. A bus of usb is what the built-in filter leaves out, as
    // BuiltInLeavesUsbAdaptersOut shows.
    void addInterface(const std::string& name, const char* address, const char* bus = "pci") {
        const std::string folder = "sys/class/net/" + name;
        tree_.writeFile(folder + "/type", "1\n");
        tree_.writeFile(folder + "/address", std::string(address) + "\n");
        tree_.makeLink("sys/devices/" + name + "/subsystem", std::string("../../bus/") + bus);
        tree_.makeLink(folder + "/device", "../../../devices/" + name);
    }

    // Expects success, but as EXPECT rather than ASSERT it still returns the list, so the caller's
    // comparison also runs.
    std::vector<std::string> addresses(bool builtInOnly) {
        std::list<QDString> out;
        EXPECT_EQ(QDHardwareInfo::getMACAddresses(out, builtInOnly).getCode(), QDError::eNoError);
        return texts(out);
    }

    // Declared before the scoped overrides, which use its paths. Members are built in declaration
    // order and torn down in reverse, so the overrides end before the tree goes.
    platform::testing::FakeTree tree_;
    platform::sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
    platform::network::ScopedPermanentAddressReader noPermanent_{nullptr};
    QDLogCapture log_;
};

TEST_F(QDHardwareInfoFake, SmallerAddressComesFirstWhateverTheInterfaceOrder) {
    addInterface("eth0", "00:00:00:00:00:02");
    addInterface("eth1", "00:00:00:00:00:01");
    // eth1's address is smaller at the last byte and larger nowhere, so it comes first though it
    // was added second.
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"000000000001", "000000000002"}));

    // A second tree replaces the fixture's roots for the rest of the test. Its device is a plain
    // folder and its files have no trailing newline, and the addresses are added the other way
    // round; both still count as built-in.
    platform::testing::FakeTree other;
    platform::sysinfo::ScopedFileSystemRoots roots(other.path("sys"), other.path("proc"));
    other.writeFile("sys/class/net/eth0/type", "1");
    other.writeFile("sys/class/net/eth0/address", "00:00:00:00:00:01");
    other.makeFolder("sys/class/net/eth0/device");
    other.writeFile("sys/class/net/eth1/type", "1");
    other.writeFile("sys/class/net/eth1/address", "00:00:00:00:00:02");
    other.makeFolder("sys/class/net/eth1/device");
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"000000000001", "000000000002"}));
}

TEST_F(QDHardwareInfoFake, AddressesBelowEachOtherComeOutReversed) {
    // Each has a byte below the other's, so the second always comes before the first.
    addInterface("eth0", "01:00:00:00:00:00");
    addInterface("eth1", "00:00:00:00:00:01");
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"000000000001", "010000000000"}));
    addInterface("eth2", "00:00:00:00:00:00");  // no address at all: left out
    // The rename changes the order in which the two reach the sort. Since each comes before the
    // other, the output flips.
    std::filesystem::rename(tree_.path("sys/class/net/eth0"), tree_.path("sys/class/net/eth9"));
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"010000000000", "000000000001"}));
}

TEST_F(QDHardwareInfoFake, ThreeAddressesFollowTheMerge) {
    // The first value alone, then the other two merged, then both runs merged.
    addInterface("eth0", "0a:0b:0c:0d:0e:0f");
    addInterface("eth1", "00:ff:ff:ff:ff:ff");
    addInterface("eth2", "ff:00:00:00:00:00");
    // Trace: the second run [00ff.., ff00..] merges to [ff00.., 00ff..] because ff00.. is lower at
    // byte 1. Then ff00.. beats 0a0b.. at byte 1, 00ff.. beats it at byte 0, and 0a0b.. comes
    // last.
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"ff0000000000", "00ffffffffff", "0a0b0c0d0e0f"}));
}

TEST_F(QDHardwareInfoFake, BuiltInLeavesUsbAdaptersOut) {
    addInterface("eth0", "00:00:00:00:00:05");
    addInterface("usb0", "00:00:00:00:00:01", "usb");
    // With the filter off, the USB adapter counts too and sorts first by its last byte.
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"000000000005"}));
    EXPECT_EQ(addresses(false), (std::vector<std::string>{"000000000001", "000000000005"}));
}

TEST_F(QDHardwareInfoFake, UnreadableInterfaceIsLoggedAndSkipped) {
    addInterface("eth0", "garbage");
    addInterface("eth1", "00:00:00:00:00:07");
    // The unparsable address makes eth0 fail, so only eth1 is listed.
    EXPECT_EQ(addresses(true), (std::vector<std::string>{"000000000007"}));
    const std::vector<QDLogCapture::Record> records = log_.records();
    // Exactly one warning is expected, since the good interface logs nothing. The message puts the
    // context first, then the code and its name, then the result's text.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 2);
    EXPECT_EQ(records[0].message,
              "Skipping interface eth0\n\t(2001) \"QDError::eSomeError\"\n\tFailed to get MAC address from "
              "ethernet controller");
}

TEST_F(QDHardwareInfoFake, NoInterfaceIsNotFound) {
    tree_.makeFolder("sys/class/net");
    std::list<QDString> out = {QDString("stale")};
    // An empty interface folder lists without error but yields no address, which is not found; the
    // stale entry is still cleared.
    const QDResult result = QDHardwareInfo::getMACAddresses(out, true);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);
    EXPECT_TRUE(out.empty());

    platform::testing::FakeTree empty;
    platform::sysinfo::ScopedFileSystemRoots roots(empty.path("sys"), empty.path("proc"));
    // With no interface folder at all, the listing itself fails with 2, which is carried in the
    // message. Only the prefix is compared because more text follows it.
    const QDResult unlisted = QDHardwareInfo::getMACAddresses(out, true);
    EXPECT_EQ(unlisted.getCode(), QDError::eSomeError);
    EXPECT_EQ(std::string(unlisted.getText())
                  .rfind("Failed to create IOService match iterator, kernResult=2\n\t", 0),
              0u);
}

TEST_F(QDHardwareInfoFake, SerialNumber) {
    QDString serial("stale");
    // Without the dmi/id folder the first error comes back, and the stale value is emptied.
    QDResult result = QDHardwareInfo::getSerialNumber(serial);
    EXPECT_EQ(result.getCode(), QDError::eSomeError);
    EXPECT_STREQ(result.getText(), "Failed to get platform expert");
    EXPECT_STREQ(serial.c_str(), "");
    // The folder without a serial file gives the second error.
    tree_.makeFolder("sys/class/dmi/id");
    result = QDHardwareInfo::getSerialNumber(serial);
    EXPECT_EQ(result.getCode(), QDError::eSomeError);
    EXPECT_STREQ(result.getText(), "Failed to get system serial number from platform expert");
    // The trailing newline is not part of the serial read back.
    tree_.writeFile("sys/class/dmi/id/product_serial", "PF2ABCDE\n");
    ASSERT_EQ(QDHardwareInfo::getSerialNumber(serial).getCode(), QDError::eNoError);
    EXPECT_STREQ(serial.c_str(), "PF2ABCDE");
}

TEST(QDHardwareInfo, BroadcastIsAddressOrNotMask) {
    using Interface = platform::network::Ipv4Interface;
    const std::vector<Interface> interfaces = {
        Interface{"eth0", {"192.168.1.20", "10.1.2.3"}, {"255.255.255.0", "255.0.0.0"}},
        Interface{"eth1", {"172.16.5.4"}, {}},                         // masks missing: nothing
        Interface{"eth2", {"1.2.3.4", "5.6.7.8"}, {"255.255.255.0"}},  // lengths differ: nothing
        Interface{"eth3", {"bad", "100.64.0.1"}, {"255.255.255.0", "255.255.255.252"}},
        Interface{"eth4", {"192.0.2.9"}, {"255.255.255.255"}},
    };
    EXPECT_EQ(QDHardwareInfoTestPeer::broadcasts(interfaces),
              (std::vector<std::string>{"192.168.1.255", "10.255.255.255", "100.64.0.3", "192.0.2.9"}));
}

TEST(QDHardwareInfo, MachineAddressListsAnswer) {
    // Both IPv4 lists read the real machine, so either not found with the stale entry cleared, or
    // a non-empty list, is accepted.
    for (auto list : {&QDHardwareInfo::getIPAddressList, &QDHardwareInfo::getIPBroadcastAddressList}) {
        std::list<QDString> out = {QDString("stale")};
        const QDResult result = list(out);
        if (result.getCode() == QDError::eNotFound) {
            EXPECT_TRUE(out.empty());
            EXPECT_NE(std::string(result.getText()).find("Failed to find any IPv4"), std::string::npos);
            continue;
        }
        ASSERT_EQ(result.getCode(), QDError::eNoError);
        ASSERT_FALSE(out.empty());
        for (const QDString& address : out) {
            // Loopback addresses are expected never to be listed.
            EXPECT_NE(std::string(address.c_str()).rfind("127.", 0), 0u);
        }
    }
}

}  // namespace
