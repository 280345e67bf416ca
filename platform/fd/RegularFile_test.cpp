/*
 * Checks readRegularFile against a fake tree with one entry per case. Each case names an entry, a
 * link rule and the expected error number, and on success the exact bytes, including an embedded
 * zero byte. With a limit of 10 bytes, the 10-byte file is read whole and the 11-byte one is
 * refused with EFBIG. A failing call must leave the output string as it was.
 */
#include "platform/fd/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/testing/FakeTree.h"

namespace platform::fd {
namespace {

TEST(RegularFileTest, ReadsOnlyWholeRegularFilesWithinTheLimit) {
    testing::FakeTree tree;
    tree.writeFile("small", std::string("ab\0c", 4));
    tree.writeFile("limit", std::string(10, 'x'));
    tree.writeFile("over", std::string(11, 'x'));
    tree.writeFile("empty", "");
    tree.makeFolder("folder");
    tree.makeLink("link", tree.path("small"));
    // A named pipe, which the table expects to be refused with EINVAL like a folder.
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        LinkAtName links;
        int error;
        std::string content;
    } cases[] = {
        {"small", LinkAtName::kRefuse, 0, std::string("ab\0c", 4)},
        {"limit", LinkAtName::kRefuse, 0, std::string(10, 'x')},
        {"over", LinkAtName::kRefuse, EFBIG, ""},
        {"empty", LinkAtName::kRefuse, 0, ""},
        {"folder", LinkAtName::kFollow, EINVAL, ""},
        {"fifo", LinkAtName::kFollow, EINVAL, ""},
        {"link", LinkAtName::kFollow, 0, std::string("ab\0c", 4)},
        {"link", LinkAtName::kRefuse, ELOOP, ""},
        {"missing", LinkAtName::kFollow, ENOENT, ""},
    };
    for (const auto& c : cases) {
        // The trace tells the two "link" cases apart by their link rule.
        SCOPED_TRACE(std::string(c.name) + (c.links == LinkAtName::kFollow ? " following links" : ""));
        // This sentinel shows whether a failing call left out untouched.
        std::string out = "untouched";
        EXPECT_EQ(readRegularFile(tree.path(c.name), 10, c.links, out), c.error);
        EXPECT_EQ(out, c.error == 0 ? c.content : "untouched");
    }
}

}  // namespace
}  // namespace platform::fd
