/*
 * Exercises QDDirectory's static calls against a folder tree owned by the fixture's FakeTree. Each
 * test checks result codes, fragments of error texts, and the effects on disk as seen through
 * std::filesystem. gtest builds a fresh fixture for each TEST_F, so every such test starts from
 * its own tree_, and path() maps a name inside it to a QDString. Tests that move the process's
 * current folder read it first and set it back, and MaskHomeDirectory restores HOME or unsets it
 * at its end, because both are process-wide and later tests follow them.
 */
#include "qdrt/file/QDDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "platform/testing/FakeTree.h"
#include "qdrt/file/QDFile.h"

namespace {

using platform::testing::FakeTree;

// Error texts hold several lines, so checks look for a fragment anywhere in getText instead of
// comparing the whole text.
bool contains(const QDResult& result, const std::string& text) {
    return std::string(result.getText()).find(text) != std::string::npos;
}

class QDDirectoryTest : public ::testing::Test {
protected:
    // tree_.path gives the std::string path of a name under the tree's root; it is turned into a
    // QDString because every QDDirectory call takes one.
    QDString path(const char* name) const { return QDString(tree_.path(name).c_str()); }

    FakeTree tree_;
};

TEST_F(QDDirectoryTest, CreateAndExists) {
    ASSERT_EQ(QDDirectory::create(path("d")).getCode(), QDError::eNoError);
    EXPECT_EQ(QDDirectory::exists(path("d")).getCode(), QDStatus::eYes);
    // Doubled separators and a trailing one must still find the folder.
    EXPECT_EQ(QDDirectory::exists((tree_.root() + "//d//").c_str()).getCode(), QDStatus::eYes);
    tree_.writeFile("f", "");
    EXPECT_EQ(QDDirectory::exists(path("f")).getCode(), QDStatus::eNo);
    EXPECT_EQ(QDDirectory::exists(path("missing")).getCode(), QDStatus::eNo);
    // An empty path is answered with eNo here, not with the precondition error that create gives
    // below.
    EXPECT_EQ(QDDirectory::exists("").getCode(), QDStatus::eNo);

    // The second mkdir fails with errno 17 (EEXIST on Linux), which maps to eExists; the text
    // carries the call, the generic line and a line naming the path.
    const QDResult again = QDDirectory::create(path("d"));
    EXPECT_EQ(again.getCode(), QDError::eExists);
    EXPECT_TRUE(contains(again, "Method \"mkdir()\" returned CRT error [17]"));
    EXPECT_TRUE(contains(again, "Error occurred"));
    EXPECT_TRUE(contains(again, "Failed to create directory \"" + tree_.path("d") + "\""));
    EXPECT_EQ(QDDirectory::create("").getCode(), QDError::ePreconditionFailed);
}

TEST_F(QDDirectoryTest, CreateAllMakesEveryMissingLevel) {
    tree_.makeFolder("a");
    ASSERT_EQ(QDDirectory::createAll(path("a/b/c")).getCode(), QDError::eNoError);
    EXPECT_TRUE(std::filesystem::is_directory(tree_.path("a/b/c")));
    // A second run over levels that all exist is a success, not eExists.
    EXPECT_EQ(QDDirectory::createAll(path("a/b/c")).getCode(), QDError::eNoError);
    ASSERT_EQ(QDDirectory::createAll(path("x/y/")).getCode(), QDError::eNoError);
    EXPECT_TRUE(std::filesystem::is_directory(tree_.path("x/y")));
    tree_.writeFile("file", "");
    EXPECT_EQ(QDDirectory::createAll(path("file")).getCode(), QDError::eNoError);
    // A level below a regular file cannot be created, and that comes back as eSomeError; the text
    // is printed when the check fails.
    const QDResult blocked = QDDirectory::createAll(path("file/sub"));
    EXPECT_EQ(blocked.getCode(), QDError::eSomeError) << blocked.getText();
}

TEST_F(QDDirectoryTest, RemoveDeletesLinksWithoutFollowingThem) {
    // outside/keep.txt lies beyond the removed tree; it survives only if tree/link is deleted
    // instead of descended.
    tree_.writeFile("outside/keep.txt", "keep");
    tree_.writeFile("tree/a.txt", "");
    tree_.writeFile("tree/sub/b.txt", "");
    tree_.writeFile("tree/sub/deeper/c", "");
    tree_.makeLink("tree/link", tree_.path("outside"));
    // A dangling link must not stop the removal either, since its target cannot be reached.
    tree_.makeLink("tree/sub/dangling", tree_.path("nowhere"));
    const QDResult result = QDDirectory::remove(path("tree"));
    EXPECT_EQ(result.getCode(), QDError::eNoError) << result.getText();
    EXPECT_FALSE(std::filesystem::exists(tree_.path("tree")));
    EXPECT_TRUE(std::filesystem::exists(tree_.path("outside/keep.txt")));
}

TEST_F(QDDirectoryTest, RemoveOfALinkDeletesTheLinkOnly) {
    tree_.writeFile("precious/keep.txt", "keep");
    // Each spelling gets a fresh link, as the previous pass removed it; a trailing separator makes
    // path lookup resolve a link to its target, which the removal must not act on.
    for (const char* name : {"cache", "cache/", "cache//"}) {
        SCOPED_TRACE(name);
        tree_.makeLink("cache", tree_.path("precious"));
        const QDResult result = QDDirectory::remove(path(name));
        EXPECT_EQ(result.getCode(), QDError::eNoError) << result.getText();
        EXPECT_FALSE(std::filesystem::is_symlink(tree_.path("cache")));
        EXPECT_TRUE(std::filesystem::exists(tree_.path("precious/keep.txt")));
    }
}

TEST_F(QDDirectoryTest, RemoveTriesEveryEntryAndNamesTheFailures) {
    tree_.writeFile("tree/locked.txt", "");
    tree_.writeFile("tree/other.txt", "");
    tree_.writeFile("tree/sub/x", "");
    // A read-only file makes QDFile::remove refuse, so this one entry fails while the rest of the
    // tree is still removed.
    ASSERT_EQ(QDFile::setReadOnly(path("tree/locked.txt"), true).getCode(), QDError::eNoError);
    const QDResult result = QDDirectory::remove(path("tree/"));
    EXPECT_EQ(result.getCode(), QDError::eSomeError);
    EXPECT_TRUE(contains(result, "Unable to delete file " + tree_.path("tree/locked.txt") + ", error 2006"));
    // The summary line names the path as given, trailing separator included.
    EXPECT_TRUE(contains(result, "QDDirectory::remove(" + tree_.path("tree/") + ") error 2001"))
        << result.getText();
    EXPECT_TRUE(std::filesystem::exists(tree_.path("tree/locked.txt")));
    EXPECT_FALSE(std::filesystem::exists(tree_.path("tree/other.txt")));
    EXPECT_FALSE(std::filesystem::exists(tree_.path("tree/sub")));

    // A missing folder fails at opening; both messages show the path with "/" appended.
    const QDResult missing = QDDirectory::remove(path("missing"));
    EXPECT_EQ(missing.getCode(), QDError::eSomeError);
    EXPECT_TRUE(contains(missing, "Unable to open folder " + tree_.path("missing/") + ", error 2008"));
    EXPECT_TRUE(contains(missing, "QDDirectory::remove(" + tree_.path("missing/") + ") error 2008"));
    EXPECT_EQ(QDDirectory::remove("").getCode(), QDError::ePreconditionFailed);
}

TEST_F(QDDirectoryTest, RemoveEmpty) {
    tree_.writeFile("full/f", "");
    tree_.makeFolder("empty");
    EXPECT_EQ(QDDirectory::removeEmpty(path("empty")).getCode(), QDError::eNoError);
    const QDResult full = QDDirectory::removeEmpty(path("full"));
    // rmdir of a folder that still holds a file fails and is reported under the "rmdir()" call
    // name.
    EXPECT_EQ(full.getCode(), QDError::eSomeError);
    EXPECT_TRUE(contains(full, "\"rmdir()\""));
}

TEST(QDDirectory, MaskHomeDirectory) {
    // HOME is saved because setenv changes the environment for the rest of the process, later
    // tests included.
    std::optional<std::string> old;
    if (const char* home = std::getenv("HOME")) {
        old = home;
    }
    struct Case {
        const char* home;
        const char* path;
        const char* masked;
    };
    // The home prefix must end at a separator or at the path's end ("/Users/ux" stays), a trailing
    // "/" on HOME is ignored, the match is case-sensitive, and a home of "/" masks nothing.
    const Case cases[] = {
        {"/Users/u", "/Users/u/x", "$HOME/x"},    {"/Users/u", "/Users/u", "$HOME"},
        {"/Users/u", "/Users/ux", "/Users/ux"},   {"/Users/u/", "/Users/u/x/y", "$HOME/x/y"},
        {"/Users/u", "/users/u/x", "/users/u/x"}, {"/", "/x", "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + c.path);
        setenv("HOME", c.home, 1);
        EXPECT_STREQ(QDDirectory::maskHomeDirectory(c.path).c_str(), c.masked);
    }
    if (old) {
        setenv("HOME", old->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

TEST_F(QDDirectoryTest, CurrentTemporaryAndProcessFolders) {
    QDString folder;
    ASSERT_EQ(QDDirectory::getTempDirectory(folder).getCode(), QDError::eNoError);
    EXPECT_STREQ(folder.c_str(), "/var/tmp/");

    QDString original;
    ASSERT_EQ(QDDirectory::getCurrentDirectory(original).getCode(), QDError::eNoError);
    EXPECT_EQ(original.endsWith("/"), QDStatus::eYes);
    ASSERT_EQ(QDDirectory::setCurrentDirectory(tree_.root().c_str()).getCode(), QDError::eNoError);
    ASSERT_EQ(QDDirectory::getCurrentDirectory(folder).getCode(), QDError::eNoError);
    // getcwd reports the resolved path, so the root is resolved with canonical before comparing.
    EXPECT_EQ(std::string(folder.c_str()), std::filesystem::canonical(tree_.root()).string() + "/");
    // Set back at once so later steps and tests do not run inside the tree.
    ASSERT_EQ(QDDirectory::setCurrentDirectory(original).getCode(), QDError::eNoError);
    EXPECT_EQ(QDDirectory::setCurrentDirectory(path("missing")).getCode(), QDError::eNotFound);

    ASSERT_EQ(QDDirectory::getProcessDirectory(folder).getCode(), QDError::eNoError);
    // /proc/self/exe is the Linux link to the running test binary, so its parent is the process
    // folder.
    EXPECT_EQ(std::string(folder.c_str()),
              std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(QDDirectoryTest, CurrentFolderLongerThanItsBufferIsRefused) {
    // Segments of 41 bytes ("/" plus 40 letters) are added until the path reaches 300 bytes, above
    // the 260-byte limit; a 25-byte root, for example, ends at 25 + 7 × 41 = 312 bytes.
    std::string deep = tree_.root();
    while (deep.size() < 300) {
        deep += "/" + std::string(40, 'd');
    }
    std::filesystem::create_directories(deep);
    QDString original;
    ASSERT_EQ(QDDirectory::getCurrentDirectory(original).getCode(), QDError::eNoError);
    ASSERT_EQ(QDDirectory::setCurrentDirectory(deep.c_str()).getCode(), QDError::eNoError);
    // "kept" shows that a refused call leaves the output untouched.
    QDString folder("kept");
    const QDResult result = QDDirectory::getCurrentDirectory(folder);
    // The old folder is restored before any expectation, so a failing check cannot leave the
    // process deep in the tree.
    ASSERT_EQ(QDDirectory::setCurrentDirectory(original).getCode(), QDError::eNoError);
    EXPECT_EQ(result.getCode(), QDError::eBadIndex);
    EXPECT_TRUE(contains(result, "\"getcwd()\""));
    EXPECT_STREQ(folder.c_str(), "kept");
}

TEST_F(QDDirectoryTest, TemporaryAndTimeStampedFolders) {
    QDString name;
    ASSERT_EQ(QDDirectory::getTempDirectoryName(tree_.root().c_str(), "run", name).getCode(),
              QDError::eNoError);
    // The name ends in "/" and the folder is not there yet; only createTempDirectory makes it.
    EXPECT_EQ(name.endsWith("/"), QDStatus::eYes);
    EXPECT_FALSE(std::filesystem::exists(name.c_str()));
    ASSERT_EQ(QDDirectory::createTempDirectory(tree_.root().c_str(), "run", name).getCode(),
              QDError::eNoError);
    EXPECT_TRUE(std::filesystem::is_directory(name.c_str()));
    // rfind at position 0 giving 0 means the name starts with tree_.path("run").
    EXPECT_EQ(std::string(name.c_str()).rfind(tree_.path("run"), 0), 0u);

    QDString stamped;
    ASSERT_EQ(QDDirectory::makeTimeStampedPath(tree_.root().c_str(), stamped).getCode(), QDError::eNoError);
    // The pattern allows exactly one "/" between root and stamp; the second call passes a root
    // already ending in "/" to show that none is added twice.
    const std::regex shape(tree_.root() +
                           "/[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.[0-9]{3}/");
    EXPECT_TRUE(std::regex_match(stamped.c_str(), shape)) << stamped.c_str();
    ASSERT_EQ(QDDirectory::createTimeStampedDirectory((tree_.root() + "/").c_str(), stamped).getCode(),
              QDError::eNoError);
    EXPECT_TRUE(std::regex_match(stamped.c_str(), shape)) << stamped.c_str();
    EXPECT_TRUE(std::filesystem::is_directory(stamped.c_str()));
}

TEST_F(QDDirectoryTest, OwnedWritable) {
    tree_.makeFolder("mine");
    tree_.writeFile("file", "");
    EXPECT_EQ(QDDirectory::isOwnedWritable(path("mine")).getCode(), QDStatus::eYes);
    // A regular file is not a folder, so the answer is eNo even though the process owns it and may
    // write it.
    EXPECT_EQ(QDDirectory::isOwnedWritable(path("file")).getCode(), QDStatus::eNo);
    // 0500 drops the owner's write bit and keeps read and search.
    ASSERT_EQ(chmod(tree_.path("mine").c_str(), 0500), 0);
    EXPECT_EQ(QDDirectory::isOwnedWritable(path("mine")).getCode(), QDStatus::eNo);
    EXPECT_EQ(QDDirectory::isOwnedWritable(path("missing")).getCode(), QDStatus::eNo);
}

}  // namespace
