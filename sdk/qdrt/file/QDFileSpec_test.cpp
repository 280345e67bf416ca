/*
 * Checks QDFileSpec against tables of paths with the answers expected for each part selector, and
 * against the path and result code expected after each replace, remove and absolute-path call.
 * Each table test loops over its cases under SCOPED_TRACE, so a failure names the path and
 * selector involved. The keepLeadingSeparator switch is process-wide, so the one test that turns
 * it off does so through an object that turns it back on when the test ends. The tests for the
 * home folder, the executable and path comparison read HOME, the current folder, /proc/self/exe
 * and a fake file tree, and the HOME test puts the variable back as it found it.
 */
#include "qdrt/file/QDFileSpec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"

namespace {

// Short names for the seven selectors; their values 0 to 6 are also the indexes into Case::parts
// in PathParts.
constexpr uint32_t kRoot = QDFileSpec::kPartRoot;
constexpr uint32_t kDirectory = QDFileSpec::kPartDirectory;
constexpr uint32_t kName = QDFileSpec::kPartName;
constexpr uint32_t kExtension = QDFileSpec::kPartExtension;
constexpr uint32_t kFileName = QDFileSpec::kPartFileName;
constexpr uint32_t kDirectoryWithRoot = QDFileSpec::kPartDirectoryWithRoot;
constexpr uint32_t kLastComponent = QDFileSpec::kPartLastComponent;

// Restores the process-wide switch after a test that turns it off.
class KeepLeadingSeparatorOff {
public:
    KeepLeadingSeparatorOff() { QDFileSpec::setKeepLeadingSeparator(false); }
    // Sets the switch to true, the default, rather than to the value it had before, so it relies
    // on the switch being on when the guard is made.
    ~KeepLeadingSeparatorOff() { QDFileSpec::setKeepLeadingSeparator(true); }
};

TEST(QDFileSpec, PathParts) {
    struct Case {
        const char* path;
        // parts[i] is the expected answer for selector i, so parts[5] is the directory with root.
        const char* parts[7];  // by selector
    };
    // The root of /Users/me/a.b.txt is empty because the leading "/" stays on /Users; c: and smb:
    // give roots because their first component ends in ":", and //srv and //c: because the path
    // starts with "//". For /Users/me/ the last component is me without its "/", while the file
    // name is empty because the path ends in "/". .profile has an empty name and the extension
    // profile, as the split is at the last ".", and a bare c: still yields the root c:/.
    const Case cases[] = {
        {"/Users/me/a.b.txt", {"", "/Users/me/", "a.b", "txt", "a.b.txt", "/Users/me/", "a.b.txt"}},
        {"/Users/me/", {"", "/Users/me/", "", "", "", "/Users/me/", "me"}},
        {"c:/x/y.txt", {"c:/", "x/", "y", "txt", "y.txt", "c:/x/", "y.txt"}},
        {"//srv/share/f", {"//srv/", "share/", "f", "", "f", "//srv/share/", "f"}},
        {"smb://srv/f", {"smb:/", "srv/", "f", "", "f", "smb:/srv/", "f"}},
        {"//c:/x", {"//c:/", "", "x", "", "x", "//c:/", "x"}},
        {"a//b///c", {"", "a/b/", "c", "", "c", "a/b/", "c"}},
        {"rel.dir/.profile", {"", "rel.dir/", "", "profile", ".profile", "rel.dir/", ".profile"}},
        {"c:", {"c:/", "", "", "", "", "c:/", ""}},
        {"/", {"", "", "", "", "", "", ""}},
        {"", {"", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        for (uint32_t part = 0; part < 7; ++part) {
            SCOPED_TRACE(std::string(c.path) + " part " + std::to_string(part));
            EXPECT_STREQ(QDFileSpec::getPathPart(part, c.path).c_str(), c.parts[part]);
        }
    }
    // Selector 7 is past kPartLastComponent, and any selector outside 0 to 6 yields an empty
    // string.
    EXPECT_STREQ(QDFileSpec::getPathPart(7, "/a/b").c_str(), "");
}

TEST(QDFileSpec, LeadingSeparatorCanBeDropped) {
    // Depends on the switch being on when the test starts, which is the default and what the
    // guard's destructor sets.
    EXPECT_TRUE(QDFileSpec::getKeepLeadingSeparator());
    KeepLeadingSeparatorOff off;
    EXPECT_FALSE(QDFileSpec::getKeepLeadingSeparator());
    // With the switch off the "/" is no longer kept on /Users, so the directory with root loses
    // its leading "/".
    EXPECT_STREQ(QDFileSpec::getPathPart(kDirectoryWithRoot, "/Users/me/a.txt").c_str(), "Users/me/");
    QDString path("/a/f.txt");
    // The refused call leaves path as /a/f.txt, so the next call starts again from it and replaces
    // its directory with root by c:/y/, giving c:/y/f.txt.
    EXPECT_EQ(QDFileSpec::setPathPart(kDirectoryWithRoot, path, "x/y").getCode(), QDError::eBadParameter);
    ASSERT_EQ(QDFileSpec::setPathPart(kDirectoryWithRoot, path, "c:/y").getCode(), QDError::eNoError);
    EXPECT_STREQ(path.c_str(), "c:/y/f.txt");
}

TEST(QDFileSpec, ExtractPathPart) {
    QDString out("old");
    ASSERT_EQ(QDFileSpec::extractPathPart(kExtension, "x.txt", out).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "txt");
    // A bare extension names itself.
    ASSERT_EQ(QDFileSpec::extractPathPart(kExtension, "txt", out).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "txt");
    // Reset so the final check shows that both refused extractions leave out as it was.
    out = "old";
    // /a/ ends with "/", so it has no file name; /a/b has no root, because its "/" belongs to the
    // component /a.
    EXPECT_EQ(QDFileSpec::extractPathPart(kFileName, "/a/", out).getCode(), QDError::eBadParameter);
    EXPECT_EQ(QDFileSpec::extractPathPart(kRoot, "/a/b", out).getCode(), QDError::eBadParameter);
    EXPECT_STREQ(out.c_str(), "old");
}

TEST(QDFileSpec, SetPathPart) {
    struct Case {
        uint32_t part;
        const char* path;
        const char* replacement;
        QDResultCode code;
        const char* result;  // the path afterwards
    };
    // //srv/share gives only its root //srv/, so share is not carried over. A replacement's name,
    // extension or file name is taken out of it first, so c.d gives c, x.log gives log and x/c.log
    // gives c.log. Path f has no directory yet takes x/, while /x/y.txt has no root and gives
    // eNotFound. Selector 9 is refused with eBadParameter, whereas removePathPart answers
    // eNotFound for an unknown selector.
    const Case cases[] = {
        {kRoot, "c:/x/y.txt", "d:", QDError::eNoError, "d:/x/y.txt"},
        {kRoot, "c:/x/y.txt", "//srv/share", QDError::eNoError, "//srv/x/y.txt"},
        {kRoot, "/x/y.txt", "d:", QDError::eNotFound, "/x/y.txt"},
        {kRoot, "c:/x/y.txt", "x/y", QDError::eBadParameter, "c:/x/y.txt"},
        {kDirectory, "c:/x/y.txt", "a/b", QDError::eNoError, "c:/a/b/y.txt"},
        {kDirectory, "a/b/f", "x/y/z", QDError::eNoError, "x/y/z/f"},
        {kDirectory, "f", "x/", QDError::eNoError, "x/f"},
        // A lone name has no directory to give.
        {kDirectory, "f", "x", QDError::eBadParameter, "f"},
        {kDirectoryWithRoot, "c:/x/y.txt", "/u", QDError::eBadParameter, "c:/x/y.txt"},
        {kDirectory, "a/b/f", "", QDError::eBadParameter, "a/b/f"},
        {kDirectoryWithRoot, "c:/x/y.txt", "/u/v", QDError::eNoError, "/u/v/y.txt"},
        {kDirectoryWithRoot, "a/f.txt", "//srv/share/", QDError::eNoError, "//srv/share/f.txt"},
        {kName, "/a/b.txt", "c", QDError::eNoError, "/a/c.txt"},
        {kName, "/a/b.txt", "c.d", QDError::eNoError, "/a/c.txt"},
        {kName, "/a/.txt", "c", QDError::eNotFound, "/a/.txt"},
        {kName, "/a/", "c", QDError::eNotFound, "/a/"},
        {kExtension, "/a/b.txt", "log", QDError::eNoError, "/a/b.log"},
        {kExtension, "/a/b.txt", "x.log", QDError::eNoError, "/a/b.log"},
        {kExtension, "/a/b", "log", QDError::eNoError, "/a/b.log"},
        {kFileName, "/a/b.txt", "c.log", QDError::eNoError, "/a/c.log"},
        {kFileName, "/a/b.txt", "x/c.log", QDError::eNoError, "/a/c.log"},
        {kFileName, "/a/", "c.log", QDError::eNotFound, "/a/"},
        {kLastComponent, "/a/b/", "c", QDError::eNoError, "/a/c/"},
        {kLastComponent, "/a/b.txt", "c", QDError::eNoError, "/a/c"},
        {kLastComponent, "c:", "d", QDError::eNotFound, "c:"},
        {9, "/a/b", "c", QDError::eBadParameter, "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " part " + std::to_string(c.part) + " = " + c.replacement);
        QDString path(c.path);
        // Both the code and the path are checked, so a failing case also proves the path was left
        // unchanged.
        EXPECT_EQ(QDFileSpec::setPathPart(c.part, path, c.replacement).getCode(), c.code);
        EXPECT_STREQ(path.c_str(), c.result);
    }
}

TEST(QDFileSpec, RemovePathPart) {
    struct Case {
        uint32_t part;
        const char* path;
        QDResultCode code;
        const char* result;
    };
    // Removing the last component of /a gives an empty path because /a is a single component
    // carrying the "/", and c:/ is only a root, so it has no last component. Removing the name of
    // abc leaves /d/ because a file name without "." is all name, and removing the root of c:/x/y
    // leaves the relative path x/y.
    const Case cases[] = {
        {kLastComponent, "/a/b/c", QDError::eNoError, "/a/b/"},
        {kLastComponent, "/a/b/", QDError::eNoError, "/a/"},
        {kLastComponent, "/a", QDError::eNoError, ""},
        {kLastComponent, "", QDError::eNotFound, ""},
        {kLastComponent, "c:/", QDError::eNotFound, "c:/"},
        {kFileName, "/usr/bin/prog", QDError::eNoError, "/usr/bin/"},
        {kFileName, "/usr/bin/", QDError::eNotFound, "/usr/bin/"},
        {kName, "/d/a.txt", QDError::eNoError, "/d/.txt"},
        {kName, "/d/.txt", QDError::eNotFound, "/d/.txt"},
        {kName, "/d/abc", QDError::eNoError, "/d/"},
        {kExtension, "/d/a.b.txt", QDError::eNoError, "/d/a.b"},
        {kExtension, "/d/abc", QDError::eNotFound, "/d/abc"},
        {kRoot, "c:/x/y", QDError::eNoError, "x/y"},
        {kRoot, "/x/y", QDError::eNotFound, "/x/y"},
        {kDirectory, "c:/x/y/f", QDError::eNoError, "c:/f"},
        {kDirectory, "f", QDError::eNotFound, "f"},
        {kDirectoryWithRoot, "c:/x/y/f", QDError::eNoError, "f"},
        {8, "/a/b", QDError::eNotFound, "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " part " + std::to_string(c.part));
        QDString path(c.path);
        EXPECT_EQ(QDFileSpec::removePathPart(c.part, path).getCode(), c.code);
        EXPECT_STREQ(path.c_str(), c.result);
    }
}

TEST(QDFileSpec, ReplaceNamePart) {
    struct Case {
        uint32_t part;
        const char* name;
        const char* replacement;
        bool allowAdd;
        QDResultCode code;
        const char* result;
    };
    // Replacing the extension with "" drops the "." too, so a.txt becomes a. .txt has nothing
    // before its last "." to replace, and kFileName is not a name part, hence eBadParameter even
    // with allowAdd.
    const Case cases[] = {
        {kName, "a.b.txt", "c", false, QDError::eNoError, "c.txt"},
        {kExtension, "a.b.txt", "log", false, QDError::eNoError, "a.b.log"},
        {kExtension, "a", "log", false, QDError::eNotFound, "a"},
        {kExtension, "a", "log", true, QDError::eNoError, "a.log"},
        {kExtension, "a.txt", "", false, QDError::eNoError, "a"},
        {kName, ".txt", "a", true, QDError::eNotFound, ".txt"},
        {kFileName, "a.txt", "b", true, QDError::eBadParameter, "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDString name(c.name);
        EXPECT_EQ(QDFileSpec::replaceNamePart(c.part, name, c.replacement, c.allowAdd).getCode(), c.code);
        EXPECT_STREQ(name.c_str(), c.result);
    }
}

TEST(QDFileSpec, SeparatorsAndAbsolutePaths) {
    QDString path("a");
    ASSERT_EQ(QDFileSpec::appendSeparator(path).getCode(), QDError::eNoError);
    // The second call sees the final "/" and adds nothing.
    ASSERT_EQ(QDFileSpec::appendSeparator(path).getCode(), QDError::eNoError);
    EXPECT_STREQ(path.c_str(), "a/");
    path = "a///b//c////";
    ASSERT_EQ(QDFileSpec::collapseSeparators(path).getCode(), QDError::eNoError);
    EXPECT_STREQ(path.c_str(), "a/b/c/");

    struct Case {
        const char* path;
        QDResultCode code;
        const char* result;
    };
    // The final "/" of /a/./b/../c/ is dropped, the "//" that starts //srv/./x is kept, and /
    // alone stays /. /.. and /a/../.. climb above the root and are refused with the path
    // unchanged.
    const Case cases[] = {
        {"/a/./b/../c/", QDError::eNoError, "/a/c"},
        {"/..", QDError::eBadFormat, "/.."},
        {"/a/../..", QDError::eBadFormat, "/a/../.."},
        {"//srv/./x", QDError::eNoError, "//srv/x"},
        {"/", QDError::eNoError, "/"},
        {"", QDError::eBadFormat, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        path = c.path;
        EXPECT_EQ(QDFileSpec::makeAbsolute(path).getCode(), c.code);
        EXPECT_STREQ(path.c_str(), c.result);
    }

    const std::string current = std::filesystem::current_path().string();
    path = "x/./y";
    ASSERT_EQ(QDFileSpec::makeAbsolute(path).getCode(), QDError::eNoError);
    // The current folder is put before a relative path; when that folder is /, the expected text
    // leaves it out so that x/y follows a single "/", not "//".
    EXPECT_EQ(std::string(path.c_str()), (current == "/" ? "" : current) + "/x/y");
}

TEST(QDFileSpec, ComparePaths) {
    platform::testing::FakeTree tree;
    tree.writeFile("Dir/f", "");
    const std::string dir = tree.path("Dir");
    // Only Dir/f is written, so dir in lower case is expected to be missing; comparePaths then
    // answers 0 even though the texts match when case is ignored.
    const std::string lower = tree.path("dir");
    const std::string file = tree.path("Dir/f");
    EXPECT_EQ(QDFileSpec::comparePaths(dir.c_str(), dir.c_str()), 1u);
    // The file lies under the folder, so file as a and dir as b give 3, and the reverse order
    // gives 2.
    EXPECT_EQ(QDFileSpec::comparePaths(file.c_str(), dir.c_str()), 3u);
    EXPECT_EQ(QDFileSpec::comparePaths(dir.c_str(), file.c_str()), 2u);
    EXPECT_EQ(QDFileSpec::comparePaths(tree.root().c_str(), "/proc"), 0u);
    // Either path missing gives 0 before any comparison of texts.
    EXPECT_EQ(QDFileSpec::comparePaths(lower.c_str(), dir.c_str()), 0u);
    // Two empty paths count as equal, while an empty path against an existing folder gives 0.
    EXPECT_EQ(QDFileSpec::comparePaths("", ""), 1u);
    EXPECT_EQ(QDFileSpec::comparePaths("", dir.c_str()), 0u);
}

TEST(QDFileSpec, ProcessPath) {
    QDString path;
    ASSERT_EQ(QDFileSpec::getProcessPath(path).getCode(), QDError::eNoError);
    // The expected value is the target of /proc/self/exe with its symbolic links resolved by
    // canonical.
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::string(path.c_str()), executable.string());
    // The relative path is the executable's folder joined to the name by a single "/".
    EXPECT_EQ(std::string(QDFileSpec::getProcessRelativePath("x.cfg").c_str()),
              (executable.parent_path() / "x.cfg").string());
}

TEST(QDFileSpec, ProcessPathMustFitItsBuffer) {
    platform::testing::FakeTree tree;
    // With the roots pointed into the tree, the proc/self/exe link made here is what
    // getProcessPath reads, so the test can choose its length.
    platform::sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc"));
    // "/" plus 258 letters makes 259 characters, the longest path the 260-byte limit accepts, as
    // the next case shows.
    const std::string fits = "/" + std::string(258, 'a');
    tree.makeLink("proc/self/exe", fits);
    QDString path("old");
    ASSERT_EQ(QDFileSpec::getProcessPath(path).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(path.c_str()), fits);

    std::filesystem::remove(tree.path("proc/self/exe"));
    // One more letter makes 260 characters, which no longer fit, so the call fails with eSomeError
    // and empties path, which held the 259-character text before.
    tree.makeLink("proc/self/exe", fits + "b");
    EXPECT_EQ(QDFileSpec::getProcessPath(path).getCode(), QDError::eSomeError);
    EXPECT_STREQ(path.c_str(), "");
}

TEST(QDFileSpec, HomeDirectoryHasNoFinalSeparator) {
    // HOME is saved if it is set, so that at the end it can be restored, or unset again, and later
    // tests see it unchanged.
    std::optional<std::string> old;
    if (const char* home = std::getenv("HOME")) {
        old = home;
    }
    for (const auto& [home, expected] :
         {std::pair<const char*, const char*>{"/home/u/", "/home/u"}, {"/home/u", "/home/u"}, {"/", "/"}}) {
        SCOPED_TRACE(home);
        setenv("HOME", home, 1);
        EXPECT_STREQ(QDFileSpec::getHomeDirectory().c_str(), expected);
    }
    if (old) {
        setenv("HOME", old->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

}  // namespace
