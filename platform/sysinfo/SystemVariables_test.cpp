/*
 * These tests check readSystemNumber and readSystemText. The fixture installs a fake sysfs and
 * procfs tree through ScopedFileSystemRoots, with four processors on two cores, a meminfo and a
 * cpuinfo, and number() wraps a read that must succeed. Failure cases check the errno each bad
 * name, width or damaged source returns, and that the output is left untouched. The last two tests
 * read the real system instead of the fakes.
 */
#include "platform/sysinfo/SystemVariables.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace platform::sysinfo {
namespace {

class SystemVariablesFake : public ::testing::Test {
protected:
    // Four hardware threads on two cores; the second core runs faster.
    void SetUp() override {
        tree_.writeFile("sys/devices/system/cpu/online", "0-3\n");
        for (int cpu = 0; cpu < 4; ++cpu) {
            const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
            tree_.writeFile(folder + "/topology/core_cpus_list", cpu < 2 ? "0-1\n" : "2-3\n");
            tree_.writeFile(folder + "/cpufreq/cpuinfo_max_freq", cpu < 2 ? "2400000\n" : "3600000\n");
        }
        // "MemTotalX" comes before the real key and "MemFree" after it, so the key must match
        // whole, not by prefix. 16318712 kB becomes 16318712 × 1024 bytes.
        tree_.writeFile("proc/meminfo", "MemTotalX:  1 kB\nMemTotal:       16318712 kB\nMemFree:  1 kB\n");
        tree_.writeFile("proc/cpuinfo",
                        "processor\t: 0\nmodel name\t: Example CPU @ 2.40GHz\n\nprocessor\t: 1\n"
                        "model name\t: Other\n");
    }

    // width is the byte size of the caller's variable. On failure the expectation names the
    // variable, and 0 is returned.
    uint64_t number(const char* name, size_t width) {
        uint64_t value = 0;
        EXPECT_EQ(readSystemNumber(name, width, value), 0) << name;
        return value;
    }

    testing::FakeTree tree_;
    // Declared after tree_, so it is built from the tree's paths once the tree exists and
    // destroyed before the tree removes its folders.
    ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
};

TEST_F(SystemVariablesFake, NumbersComeFromTheirSources) {
    EXPECT_EQ(number("hw.logicalcpu", 4), 4u);
    EXPECT_EQ(number("hw.physicalcpu", 4), 2u);
    EXPECT_EQ(number("hw.cpufrequency_max", 8), 3600000000u);
    EXPECT_EQ(number("hw.memsize", 8), 16318712ull * 1024u);
    // A narrow variable reads into a wide number as well.
    EXPECT_EQ(number("hw.logicalcpu", 8), 4u);
}

TEST_F(SystemVariablesFake, BrandIsTheFirstModelName) {
    std::string brand;
    ASSERT_EQ(readSystemText("machdep.cpu.brand_string", brand), 0);
    EXPECT_EQ(brand, "Example CPU @ 2.40GHz");
}

TEST_F(SystemVariablesFake, OnlineListSkipsOfflineProcessors) {
    // "0,2-3" names processors 0, 2 and 3, so three are logical. Processor 0 falls in core "0-1"
    // and processors 2 and 3 fall in "2-3", so there are still two cores.
    tree_.writeFile("sys/devices/system/cpu/online", "0,2-3\n");
    EXPECT_EQ(number("hw.logicalcpu", 4), 3u);
    EXPECT_EQ(number("hw.physicalcpu", 4), 2u);
}

TEST_F(SystemVariablesFake, OlderKernelsNameTheCoreListAfterThreads) {
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::filesystem::remove(tree_.path(folder + "core_cpus_list"));
        // Each processor lists only itself, so each of the four counts as its own core.
        tree_.writeFile(folder + "thread_siblings_list", std::to_string(cpu) + "\n");
    }
    EXPECT_EQ(number("hw.physicalcpu", 4), 4u);
}

TEST_F(SystemVariablesFake, FailuresNameTheirCause) {
    struct Case {
        const char* name;
        size_t width;
        int error;
    };
    // An unknown or null name gives ENOENT, and a text variable read as a number gives EINVAL. A
    // wide value with a 4-byte width gives ENOMEM, and a 2-byte width gives EINVAL.
    const Case cases[] = {
        {"hw.unknown", 8, ENOENT},          {nullptr, 8, ENOENT},
        {"kern.osversion", 8, EINVAL},      {"hw.memsize", 4, ENOMEM},
        {"hw.cpufrequency_max", 4, ENOMEM}, {"hw.logicalcpu", 2, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        // Starts at 7 so a failed read can be seen to leave it unchanged.
        uint64_t value = 7;
        EXPECT_EQ(readSystemNumber(c.name, c.width, value), c.error);
        EXPECT_EQ(value, 7u);
    }
    std::string text = "kept";
    EXPECT_EQ(readSystemText("hw.memsize", text), EINVAL);
    EXPECT_EQ(readSystemText("kern.unknown", text), ENOENT);
    EXPECT_EQ(text, "kept");
}

TEST_F(SystemVariablesFake, MissingOrDamagedSourcesFail) {
    uint64_t value = 0;
    std::filesystem::remove_all(tree_.path("sys/devices/system/cpu/cpu0/cpufreq"));
    std::filesystem::remove_all(tree_.path("sys/devices/system/cpu/cpu2/cpufreq"));
    // Only processors 1 and 3 keep cpufreq; processor 3 still reports 3600000 kHz.
    EXPECT_EQ(number("hw.cpufrequency_max", 8), 3600000000u) << "the remaining processors still tell";
    std::filesystem::remove_all(tree_.path("sys/devices/system/cpu/cpu1/cpufreq"));
    std::filesystem::remove_all(tree_.path("sys/devices/system/cpu/cpu3/cpufreq"));
    EXPECT_EQ(readSystemNumber("hw.cpufrequency_max", 8, value), ENOENT);

    // An open range, a non-number, a descending range, an empty item, an empty list and an
    // oversized range must all give EIO.
    const char* const damagedLists[] = {"0-\n", "x\n", "3-1\n", "0,,1\n", "\n", "0-99999999\n"};
    for (const char* list : damagedLists) {
        SCOPED_TRACE(list);
        tree_.writeFile("sys/devices/system/cpu/online", list);
        EXPECT_EQ(readSystemNumber("hw.logicalcpu", 4, value), EIO);
    }

    // A unit other than kB gives EIO. A meminfo with no MemTotal line gives ENOENT.
    tree_.writeFile("proc/meminfo", "MemTotal: 12 MB\n");
    EXPECT_EQ(readSystemNumber("hw.memsize", 8, value), EIO);
    tree_.writeFile("proc/meminfo", "MemFree: 12 kB\n");
    EXPECT_EQ(readSystemNumber("hw.memsize", 8, value), ENOENT);

    std::string brand = "kept";
    // A cpuinfo with no "model name" line gives ENOENT and leaves brand as it was.
    tree_.writeFile("proc/cpuinfo", "processor\t: 0\nHardware\t: board\n");
    EXPECT_EQ(readSystemText("machdep.cpu.brand_string", brand), ENOENT);
    EXPECT_EQ(brand, "kept");
}

// No fake roots here: the build text must equal the version field that uname reports.
TEST(SystemVariables, BuildTextIsTheKernelVersion) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    std::string build;
    ASSERT_EQ(readSystemText("kern.osversion", build), 0);
    EXPECT_EQ(build, names.version);
}

TEST(SystemVariables, RealSourcesAnswer) {
    uint64_t logical = 0;
    ASSERT_EQ(readSystemNumber("hw.logicalcpu", 4, logical), 0);
    // The logical count must match the online count that sysconf reports, and the physical count
    // must lie between 1 and that number.
    EXPECT_EQ(logical, static_cast<uint64_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    uint64_t physical = 0;
    ASSERT_EQ(readSystemNumber("hw.physicalcpu", 4, physical), 0);
    EXPECT_GE(physical, 1u);
    EXPECT_LE(physical, logical);
    uint64_t memory = 0;
    ASSERT_EQ(readSystemNumber("hw.memsize", 8, memory), 0);
    EXPECT_GT(memory, 0u);
}

}  // namespace
}  // namespace platform::sysinfo
