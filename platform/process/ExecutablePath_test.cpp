#include "platform/process/ExecutablePath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace platform::process {
namespace {

TEST(ExecutablePath, IsTheRunningProgram) {
    char buffer[4096];
    ASSERT_EQ(readExecutablePath(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::string(buffer), std::filesystem::canonical("/proc/self/exe").string());
}

TEST(ExecutablePath, PathAndTerminatorMustFit) {
    testing::FakeTree tree;
    sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
    const std::string target = "/opt/" + std::string(10, 'x');  // 15 bytes
    tree.makeLink("proc/self/exe", target);

    char buffer[32];
    ASSERT_EQ(readExecutablePath(buffer, 16), 0);
    EXPECT_EQ(std::string(buffer), target);
    std::fill(std::begin(buffer), std::end(buffer), 'z');
    EXPECT_EQ(readExecutablePath(buffer, 15), ENAMETOOLONG);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(readExecutablePath(buffer, 0), EINVAL);
    EXPECT_EQ(readExecutablePath(nullptr, 16), EINVAL);

    std::filesystem::remove(tree.path("proc/self/exe"));
    buffer[0] = 'z';
    EXPECT_EQ(readExecutablePath(buffer, 16), ENOENT);
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
}  // namespace platform::process
