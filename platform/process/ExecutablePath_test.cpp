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

// A program replaced while it runs reads as the path now installed there, so what is kept of it (an
// autostart entry, a log file's name) names a program that exists.
TEST(ExecutablePath, DropsTheKernelsMarkOfAReplacedProgram) {
    testing::FakeTree tree;
    tree.writeFile("bin/kept (deleted)", "");
    const struct {
        const char* what;
        std::string target;  // the link's text
        std::string path;    // read
    } cases[] = {
        {"replaced", "/opt/palvo/palvo-scheduler (deleted)", "/opt/palvo/palvo-scheduler"},
        {"replaced, blank in its name", "/opt/palvo/my program (deleted)", "/opt/palvo/my program"},
        {"a file of the marked name exists", tree.path("bin/kept (deleted)"),
         tree.path("bin/kept (deleted)")},
        {"mark in a folder's name", "/opt/a (deleted)/palvo-scheduler", "/opt/a (deleted)/palvo-scheduler"},
        {"mark alone", " (deleted)", " (deleted)"},
        {"mark without its blank", "/opt/palvo/x(deleted)", "/opt/palvo/x(deleted)"},
    };
    sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tree.path("proc/self/exe"));
        tree.makeLink("proc/self/exe", c.target);
        char buffer[4096];
        ASSERT_EQ(readExecutablePath(buffer, sizeof(buffer)), 0);
        EXPECT_EQ(std::string(buffer), c.path);
    }
}

}  // namespace
}  // namespace platform::process
