#include "qdrt/file/QDTreeRemoval.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/testing/FakeTree.h"

namespace {

using platform::testing::FakeTree;

// A folder seen as one when its parent was listed, then swapped for a link to another tree before the
// removal descends into it: the state a racing process leaves. The descent must not follow the link.
TEST(QDTreeRemoval, AFolderSwappedForALinkIsNotDescended) {
    FakeTree tree;
    tree.writeFile("precious/keep.txt", "keep");
    tree.writeFile("tree/a.txt", "");
    tree.makeLink("tree/sub", tree.path("precious"));
    const int parent = open(tree.path("tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);

    QDTreeRemoval removal;
    const QDString folder = (tree.path("tree/sub") + "/").c_str();
    removal.removeFolder(parent, "sub", folder);
    close(parent);

    EXPECT_EQ(removal.result().getCode(), QDError::eSomeError);
    const std::string text = removal.result().getText();
    EXPECT_NE(text.find("Unable to open folder " + tree.path("tree/sub/") + ", error"), std::string::npos)
        << text;
    EXPECT_TRUE(std::filesystem::exists(tree.path("precious/keep.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("tree/sub")));
}

}  // namespace
