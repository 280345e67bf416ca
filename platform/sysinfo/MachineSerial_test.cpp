/*
 * Drives readMachineSerial against fake sysfs trees. A padded serial must come back trimmed with
 * error 0, and each failure case must give its own outcome and errno while leaving the output
 * string as it was.
 */
#include "platform/sysinfo/MachineSerial.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace platform::sysinfo {
namespace {

TEST(MachineSerial, ReadsTheTrimmedSerial) {
    testing::FakeTree tree;
    ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
    tree.writeFile("sys/class/dmi/id/product_serial", " C02XK1ABJG5J \n");
    std::string serial;
    int error = -1;
    EXPECT_EQ(readMachineSerial(serial, &error), SerialError::kNone);
    EXPECT_EQ(serial, "C02XK1ABJG5J");
    EXPECT_EQ(error, 0);
}

TEST(MachineSerial, FailuresTellTableFromSerial) {
    struct Case {
        const char* what;
        void (*prepare)(const testing::FakeTree&);
        SerialError outcome;
        int error;
    };
    // Each case builds a different tree: an empty tree gives ENOENT from stat, a file where the
    // folder belongs gives ENOTDIR, an empty folder gives ENOENT from the read, and a blank serial
    // gives ENODATA.
    const Case cases[] = {
        {"no table", [](const testing::FakeTree&) {}, SerialError::kNoFirmwareTable, ENOENT},
        {"table is a file", [](const testing::FakeTree& t) { t.writeFile("sys/class/dmi/id", "x"); },
         SerialError::kNoFirmwareTable, ENOTDIR},
        {"no serial", [](const testing::FakeTree& t) { t.makeFolder("sys/class/dmi/id"); },
         SerialError::kNoSerial, ENOENT},
        {"blank serial",
         [](const testing::FakeTree& t) { t.writeFile("sys/class/dmi/id/product_serial", " \n"); },
         SerialError::kNoSerial, ENODATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree and fresh roots for each case keep files from earlier cases out.
        testing::FakeTree tree;
        ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
        c.prepare(tree);
        std::string serial = "kept";
        int error = 0;
        EXPECT_EQ(readMachineSerial(serial, &error), c.outcome);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(serial, "kept");
    }
}

}  // namespace
}  // namespace platform::sysinfo
