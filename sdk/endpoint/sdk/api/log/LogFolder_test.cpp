#include "endpoint/sdk/api/log/LogFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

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
        tree.makeFolder("proc/self");
        if (c.executable != nullptr) {
            tree.makeLink("proc/self/exe", c.executable);
        }
        const platform::sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
        QDString path;
        ASSERT_EQ(LogFolder::getFilePath(QDString("/var/tmp/HarlowLogs/HarlowSDK"), path).getCode(), 2000u);
        const std::string shared = std::string("/var/tmp/HarlowLogs/HarlowSDK/") + c.fileName;
        EXPECT_EQ(std::string(path.c_str()), shared);
        ASSERT_EQ(LogFolder::getProcessFilePath(QDString("/var/tmp/HarlowLogs/HarlowSDK"), path).getCode(),
                  2000u);
        EXPECT_EQ(std::string(path.c_str()),
                  shared.substr(0, shared.size() - 4) + "-" + std::to_string(getpid()) + ".log");
    }
}

}  // namespace
}  // namespace endpoint::sdk::api::log
