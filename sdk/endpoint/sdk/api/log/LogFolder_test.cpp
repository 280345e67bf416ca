/*
 * Tests the names LogFolder derives from the executable and which folder entries it counts as
 * files of other processes. Each case builds a fake tree whose "proc/self/exe" link points at a
 * chosen executable path, or is absent, and points the file-system roots at it for the case's
 * lifetime. The folder strings in the first test are only text, since naming touches no folder.
 */
#include "endpoint/sdk/api/log/LogFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDForeignCode.h"

namespace endpoint::sdk::api::log {
namespace {

// The shared file, and the file of this process alone: the same name with the process id added.
TEST(LogFolder, NamesTheFileAfterTheExecutable) {
    const struct {
        const char* executable;  // null: the path cannot be read
        const char* fileName;
    } cases[] = {
        {"/Applications/Palvo Scheduler.app/Contents/MacOS/Palvo Scheduler", "ovosdk-Palvo Scheduler.log"},
        {"/usr/local/bin/tool.bin", "ovosdk-tool.log"},
        {nullptr, "ovosdk.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const platform::testing::FakeTree tree;
        // Without the link, reading the executable path fails and the fallback name is expected.
        tree.makeFolder("proc/self");
        if (c.executable != nullptr) {
            tree.makeLink("proc/self/exe", c.executable);
        }
        const platform::sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
        QDString path;
        // The folder passed in is combined as text; nothing is created under it.
        ASSERT_EQ(LogFolder::getFilePath(QDString("/var/tmp/HarlowLogs/HarlowSDK"), path).getCode(), 2000u);
        const std::string shared = std::string("/var/tmp/HarlowLogs/HarlowSDK/") + c.fileName;
        EXPECT_EQ(std::string(path.c_str()), shared);
        ASSERT_EQ(LogFolder::getProcessFilePath(QDString("/var/tmp/HarlowLogs/HarlowSDK"), path).getCode(),
                  2000u);
        EXPECT_EQ(std::string(path.c_str()),
                  shared.substr(0, shared.size() - 4) + "-" + std::to_string(getpid()) + ".log");
    }
}

// Which names in the folder are files of other processes: only the shared file's name with "-" and a
// process id as getpid's value is written before ".log", whatever the characters of the executable's name.
TEST(LogFolder, FindsTheFilesOfOtherProcessesByTheirNamesAlone) {
    // Own pid: the one name with a valid id that must still be left out.
    const std::string own = std::to_string(getpid());
    const struct {
        const char* executable;  // null: the path cannot be read
        std::vector<std::string> found;
        std::vector<std::string> passed;
    } cases[] = {
        {"/usr/local/bin/tool.bin",
         {"ovosdk-tool-1.log", "ovosdk-tool-4194304.log", "ovosdk-tool-2147483647.log"},
         {"ovosdk-tool.log",
          "ovosdk-tool-" + own + ".log",
          "ovosdk-tool-0.log",
          "ovosdk-tool-0123.log",
          "ovosdk-tool-2147483648.log",
          "ovosdk-tool-99999999999.log",
          "ovosdk-tool--123.log",
          "ovosdk-tool-+123.log",
          "ovosdk-tool- 123.log",
          "ovosdk-tool-12a.log",
          "ovosdk-tool-1-2.log",
          "ovosdk-tool-.log",
          "ovosdk-tool-123.log.old",
          "ovosdk-tool-123.LOG",
          "ovosdk-tool-123",
          "ovosdk-tool-123.txt",
          "ovosdk-other-123.log",
          "ovosdk-tool2-123.log",
          "xovosdk-tool-123.log",
          "ovosdk-123.log"}},
        {"/opt/we*ird [1].bin",
         {"ovosdk-we*ird [1]-77.log"},
         {"ovosdk-weXird [1]-77.log", "ovosdk-we*ird [1].log"}},
        {nullptr, {"ovosdk-77.log"}, {"ovosdk.log", "ovosdk-tool-77.log", "ovosdk--77.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable != nullptr ? c.executable : "no executable");
        const platform::testing::FakeTree tree;
        tree.makeFolder("proc/self");
        if (c.executable != nullptr) {
            tree.makeLink("proc/self/exe", c.executable);
        }
        const platform::sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
        // Both lists share one folder, so the result must be exactly the found list.
        for (const std::vector<std::string>* names : {&c.found, &c.passed}) {
            for (const std::string& name : *names) {
                tree.writeFile("logs/" + name, "");
            }
        }
        std::vector<QDString> paths;
        ASSERT_EQ(LogFolder::findProcessFiles(QDString(tree.path("logs").c_str()), paths).getCode(), 2000u);
        std::vector<std::string> found;
        for (const QDString& path : paths) {
            found.push_back(path.c_str());
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.found) {
            expected.push_back(tree.path("logs/" + name));
        }
        // Sorting makes the check independent of the listing's order.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

    // A folder that is missing holds none; one that cannot be read is an error.
    const platform::testing::FakeTree tree;
    // A plain file stands in for a folder that exists but cannot be listed.
    tree.writeFile("file", "");
    std::vector<QDString> paths;
    EXPECT_EQ(LogFolder::findProcessFiles(QDString(tree.path("missing").c_str()), paths).getCode(), 2000u);
    EXPECT_EQ(LogFolder::findProcessFiles(QDString(tree.path("file").c_str()), paths).getCode(),
              qdResultCodeFromErrno(ENOTDIR));
    // Neither call appended anything to paths.
    EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace endpoint::sdk::api::log
