/*
 * Checks that readKernelIdentity agrees with uname on the real machine, and still agrees when the
 * procfs root points at an empty fake tree. Once the fake procfs files exist, it must prefer them,
 * trimmed of their newline.
 */
#include "platform/sysinfo/KernelIdentity.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace platform::sysinfo {
namespace {

TEST(KernelIdentity, ReadsProcfsElseUname) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    std::string text;
    ASSERT_EQ(readKernelIdentity(KernelText::kRelease, text), 0);
    EXPECT_EQ(text, names.release);
    ASSERT_EQ(readKernelIdentity(KernelText::kBuild, text), 0);
    EXPECT_EQ(text, names.version);

    testing::FakeTree tree;
    // The fake tree has no proc/sys/kernel files yet, so reads hit ENOENT and fall back to uname.
    ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
    ASSERT_EQ(readKernelIdentity(KernelText::kRelease, text), 0);
    EXPECT_EQ(text, names.release) << "without procfs the kernel is asked directly";
    tree.writeFile("proc/sys/kernel/osrelease", "10.14.6\n");
    tree.writeFile("proc/sys/kernel/version", "18G103\n");
    ASSERT_EQ(readKernelIdentity(KernelText::kRelease, text), 0);
    EXPECT_EQ(text, "10.14.6");
    ASSERT_EQ(readKernelIdentity(KernelText::kBuild, text), 0);
    EXPECT_EQ(text, "18G103");
}

}  // namespace
}  // namespace platform::sysinfo
