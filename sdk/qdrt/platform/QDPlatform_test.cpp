/*
 * Tests QDPlatform against a fake sys and proc tree whose roots are swapped in for each fixture
 * test. System values by name, processor, memory and version are all answered from files the
 * fixture writes, and removing those files shows how each call fails and what it leaves in its
 * outputs. The fixture writes a version and forgets the cached one at every write and at
 * tear-down, so each test reads its own. The last test runs on the real machine and compares the
 * names with the C library's.
 */
#include "qdrt/platform/QDPlatform.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/platform/testing/QDPlatformTestPeer.h"

namespace {

// A fake procfs and sysfs for a machine with two cores of two threads; the version read before and
// after a test is that of the fake tree, so the cache is emptied on both sides.
class QDPlatformFake : public ::testing::Test {
protected:
    void SetUp() override {
        // CPUs 0 to 3 are online, so four logical CPUs; cpus 0-1 and 2-3 each list one shared
        // core, which gives the two physical cores the tests expect.
        tree_.writeFile("sys/devices/system/cpu/online", "0-3\n");
        for (int cpu = 0; cpu < 4; ++cpu) {
            const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
            tree_.writeFile(folder + "/topology/core_cpus_list", cpu < 2 ? "0-1\n" : "2-3\n");
            // Every CPU reports 3600000 here; ProcessorAndMemory expects 3600 from it, a division
            // by 1000.
            tree_.writeFile(folder + "/cpufreq/cpuinfo_max_freq", "3600000\n");
        }
        tree_.writeFile("proc/cpuinfo", "processor\t: 0\nmodel name\t: Example CPU\n");
        // 2048 kB here; hw.memsize and getMemorySize both expect 2048 * 1024 = 2097152 bytes.
        tree_.writeFile("proc/meminfo", "MemTotal: 2048 kB\n");
        setVersion("10.14.6", "18G103");
    }
    // Leaves no fake version cached for a later test that reads the real system.
    void TearDown() override { QDPlatformTestPeer::forgetOSVersion(); }

    // Writes both kernel files and forgets the cached version, so the next call parses these
    // texts; an empty build leaves a file holding only a newline.
    void setVersion(const char* release, const char* build) {
        tree_.writeFile("proc/sys/kernel/osrelease", std::string(release) + "\n");
        tree_.writeFile("proc/sys/kernel/version", std::string(build) + "\n");
        QDPlatformTestPeer::forgetOSVersion();
    }

    platform::testing::FakeTree tree_;
    // Declared after tree_, so the tree exists when its paths are taken, and destroyed before it.
    platform::sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
};

TEST_F(QDPlatformFake, SystemValuesByName) {
    QDString text("stale");
    ASSERT_EQ(QDPlatform::getSysctlString("machdep.cpu.brand_string", text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "Example CPU");
    uint32_t narrow = 0;
    ASSERT_EQ(QDPlatform::getSysctlUInt32("hw.logicalcpu", narrow).getCode(), QDError::eNoError);
    EXPECT_EQ(narrow, 4u);
    uint64_t wide = 0;
    ASSERT_EQ(QDPlatform::getSysctlUInt64("hw.memsize", wide).getCode(), QDError::eNoError);
    EXPECT_EQ(wide, 2048u * 1024u);

    // An unknown name fails with a text naming the failure and empties text, which held "Example
    // CPU" from the call above.
    const QDResult unknown = QDPlatform::getSysctlString("kern.unknown", text);
    EXPECT_EQ(unknown.getCode(), QDError::eSomeError);
    EXPECT_NE(std::string(unknown.getText()).find("Error returned"), std::string::npos);
    EXPECT_STREQ(text.c_str(), "");
    // hw.memsize, read as 64 bits above, fails when asked for in 32 bits even though 2097152 would
    // fit, and narrow keeps its 9.
    narrow = 9;
    EXPECT_EQ(QDPlatform::getSysctlUInt32("hw.memsize", narrow).getCode(), QDError::eSomeError);
    EXPECT_EQ(narrow, 9u);
}

TEST_F(QDPlatformFake, ProcessorAndMemory) {
    QDString brand;
    uint32_t megahertz = 1;
    ASSERT_EQ(QDPlatform::getCPUInfo(brand, megahertz).getCode(), QDError::eNoError);
    EXPECT_STREQ(brand.c_str(), "Example CPU");
    EXPECT_EQ(megahertz, 3600u);
    uint32_t physical = 0;
    uint32_t logical = 0;
    ASSERT_EQ(QDPlatform::getCPUCount(physical, logical).getCode(), QDError::eNoError);
    EXPECT_EQ(physical, 2u);
    EXPECT_EQ(logical, 4u);
    uint64_t total = 0;
    // second starts at 5 so that the call visibly sets it to 0.
    uint64_t second = 5;
    ASSERT_EQ(QDPlatform::getMemorySize(total, second).getCode(), QDError::eNoError);
    EXPECT_EQ(total, 2048u * 1024u);
    EXPECT_EQ(second, 0u);
}

TEST_F(QDPlatformFake, MissingSourcesFail) {
    // With the per-CPU folders, cpuinfo and meminfo removed, every call fails and zeroes or
    // empties its outputs, whatever they held.
    for (int cpu = 0; cpu < 4; ++cpu) {
        std::filesystem::remove_all(tree_.path("sys/devices/system/cpu/cpu" + std::to_string(cpu)));
    }
    std::filesystem::remove(tree_.path("proc/cpuinfo"));
    std::filesystem::remove(tree_.path("proc/meminfo"));
    QDString brand("stale");
    uint32_t megahertz = 1;
    EXPECT_EQ(QDPlatform::getCPUInfo(brand, megahertz).getCode(), QDError::eSomeError);
    EXPECT_STREQ(brand.c_str(), "");
    EXPECT_EQ(megahertz, 0u);
    uint32_t physical = 7;
    uint32_t logical = 7;
    EXPECT_EQ(QDPlatform::getCPUCount(physical, logical).getCode(), QDError::eSomeError);
    EXPECT_EQ(physical, 0u);
    EXPECT_EQ(logical, 0u) << "the threads stay unread after the cores failed";
    uint64_t total = 0;
    uint64_t second = 5;
    EXPECT_EQ(QDPlatform::getMemorySize(total, second).getCode(), QDError::eSomeError);
    EXPECT_EQ(second, 0u);
}

TEST_F(QDPlatformFake, VersionTexts) {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    ASSERT_EQ(QDPlatform::getOSVersion(major, minor, patch).getCode(), QDError::eNoError);
    // The parts packed as major * 10000 + minor * 100 + patch: 10.14.6 gives 100000 + 1400 + 6 =
    // 101406.
    EXPECT_EQ(major * 10000 + minor * 100 + patch, 101406u);
    EXPECT_STREQ(QDPlatform::getOSVersionString().c_str(), "Mac OS X 10.14.6 18G103 (Mojave)");
    EXPECT_STREQ(QDPlatform::getOSVersionShortString().c_str(), "MacOSX 10.14.6 18G103");
    EXPECT_STREQ(QDPlatform::getOSBuildVersion().c_str(), "18G103");

    // An empty build is left out of both texts, and a minor without a name shows "(unknown)".
    setVersion("10.20.1", "");
    EXPECT_STREQ(QDPlatform::getOSVersionString().c_str(), "Mac OS X 10.20.1 (unknown)");
    EXPECT_STREQ(QDPlatform::getOSVersionShortString().c_str(), "MacOSX 10.20.1");
    setVersion("10.0.0", "1A1");
    EXPECT_STREQ(QDPlatform::getOSVersionString().c_str(), "Mac OS X 10.0.0 1A1 (Cheetah)");
}

TEST_F(QDPlatformFake, VersionComparesTheMinorNumberOnly) {
    struct Case {
        const char* release;
        int32_t minor;
        bool orLater;
        bool expected;
    };
    // Only the minor number is judged for 11.0.0, so it is below 10 yet matches 0 exactly; 9.9.9
    // does not match minor 9.
    const Case cases[] = {
        {"10.14.6", 10, true, true},  {"10.14.6", 14, false, true}, {"10.14.6", 10, false, false},
        {"10.14.6", 15, true, false}, {"11.0.0", 10, true, false},  {"11.0.0", 0, false, true},
        {"9.9.9", 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " " + std::to_string(c.minor));
        setVersion(c.release, "");
        EXPECT_EQ(QDPlatform::isOSVersion(c.minor, c.orLater), c.expected);
    }
}

TEST_F(QDPlatformFake, UnreadableVersionIsTriedAgain) {
    // A release that cannot be parsed gives eNotInitialized, empty texts and false, and is not
    // cached: the next call reads the rewritten file, and only a successful read is kept.
    setVersion("unknown", "");
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    const QDResult result = QDPlatform::getOSVersion(major, minor, patch);
    EXPECT_EQ(result.getCode(), QDError::eNotInitialized);
    EXPECT_NE(std::string(result.getText()).find("Error returned"), std::string::npos);
    EXPECT_STREQ(QDPlatform::getOSVersionString().c_str(), "");
    EXPECT_STREQ(QDPlatform::getOSVersionShortString().c_str(), "");
    EXPECT_FALSE(QDPlatform::isOSVersion(0, true));

    tree_.writeFile("proc/sys/kernel/osrelease", "10.13.1\n");
    ASSERT_EQ(QDPlatform::getOSVersion(major, minor, patch).getCode(), QDError::eNoError);
    EXPECT_EQ(minor, 13u);
    tree_.writeFile("proc/sys/kernel/osrelease", "10.15.0\n");
    ASSERT_EQ(QDPlatform::getOSVersion(major, minor, patch).getCode(), QDError::eNoError);
    EXPECT_EQ(minor, 13u) << "once read, the version stays";
}

// Runs on the real system: the computer name must equal gethostname's, getUserName with true gives
// an empty name and with false the current user's login name, and dark mode reads as off.
TEST(QDPlatform, NamesAndStyle) {
    char host[256] = {};
    // One byte less than the buffer, so the zeroed last byte still ends a name that was cut short.
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    QDString name("stale");
    ASSERT_EQ(QDPlatform::getComputerName(name).getCode(), QDError::eNoError);
    EXPECT_STREQ(name.c_str(), host);

    ASSERT_EQ(QDPlatform::getUserName(name, true).getCode(), QDError::eNoError);
    EXPECT_STREQ(name.c_str(), "");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(QDPlatform::getUserName(name, false).getCode(), QDError::eNoError);
    EXPECT_STREQ(name.c_str(), entry->pw_name);

    EXPECT_FALSE(QDPlatform::isDarkMode());
}

}  // namespace
