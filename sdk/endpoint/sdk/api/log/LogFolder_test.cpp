#include "endpoint/sdk/api/log/LogFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace endpoint::sdk::api::log {
namespace {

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
        EXPECT_EQ(std::string(path.c_str()), std::string("/var/tmp/HarlowLogs/HarlowSDK/") + c.fileName);
    }
}

}  // namespace
}  // namespace endpoint::sdk::api::log
