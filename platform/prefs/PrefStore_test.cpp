/*
 * Tests PrefStore against a fake folder tree set up by the PrefStoreTest fixture: what reading and
 * writing leave on disk, their permissions, and the separation of scopes. They also cover how
 * damaged, oversized, misplaced or linked files are handled, the refusal of folders that others
 * could change, and that a write which fails or is killed leaves the old file whole. Writes that
 * fail part way are forced in child processes that lower their file size limit, so the parent's
 * limits stay as they were.
 */
#include "platform/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/prefs/PrefsFileFormat.h"
#include "platform/testing/PrefStoreTesting.h"

namespace platform::prefs {
namespace {

using testing::kDomain;
using testing::setValue;
using testing::startChild;
using testing::waitFor;
using PrefStoreTest = testing::PrefStoreTest;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string contents(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// lstat, so a symbolic link counts as present even when its target is missing.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// lstat gives the mode of a link itself rather than of its target; only the permission bits are
// kept.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(PrefStoreTest, NothingWrittenReadsEmptyAndMakesNothing) {
    PrefTable values = {{"old", PrefValue::number(1)}};
    // The values already in the table must be replaced, not merged with what is read.
    ASSERT_EQ(store_.read(values), 0);
    EXPECT_TRUE(values.empty());
    // A read of a domain that was never written creates no folders.
    EXPECT_FALSE(exists(tree_.path("user")));
}

TEST_F(PrefStoreTest, WritesOwnerOnlyFilesAndFolders) {
    ASSERT_EQ(setValue(store_, "AuthInfo/Data", PrefValue::text("abc")), 0);
    // An empty key and a data value are both accepted.
    ASSERT_EQ(setValue(store_, "", PrefValue::data({1, 2})), 0);

    const PrefTable expected = {{"AuthInfo/Data", PrefValue::text("abc")}, {"", PrefValue::data({1, 2})}};
    EXPECT_EQ(read(), expected);
    std::string text;
    ASSERT_EQ(formatPrefsFile(expected, text), 0);
    // The file on disk must be exactly what formatPrefsFile makes for the same table.
    EXPECT_EQ(contents(file()), text);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file() + ".lock"), 0600u);
    EXPECT_EQ(modeOf(tree_.path("user")), 0700u);
    EXPECT_EQ(modeOf(tree_.path("user/ByHost")), 0700u);
    // The temporary file is gone once it has been renamed over the file.
    EXPECT_FALSE(exists(file() + ".tmp"));
}

TEST_F(PrefStoreTest, EachScopeHasItsOwnValues) {
    const PrefStore stores[] = {
        {kDomain, UserScope::kCurrentUser, HostScope::kCurrentHost},
        {kDomain, UserScope::kCurrentUser, HostScope::kAnyHost},
        {kDomain, UserScope::kAnyUser, HostScope::kCurrentHost},
        {kDomain, UserScope::kAnyUser, HostScope::kAnyHost},
        {"com.harlow.Other", UserScope::kCurrentUser, HostScope::kCurrentHost},
    };
    // Each store gets its own number, so a store that shared a file with another would read back
    // that other store's value.
    for (size_t i = 0; i < std::size(stores); ++i) {
        ASSERT_EQ(setValue(stores[i], "k", PrefValue::number(static_cast<int64_t>(i))), 0);
    }
    for (size_t i = 0; i < std::size(stores); ++i) {
        SCOPED_TRACE(i);
        PrefTable values;
        ASSERT_EQ(stores[i].read(values), 0);
        EXPECT_EQ(values, (PrefTable{{"k", PrefValue::number(static_cast<int64_t>(i))}}));
    }
    // The any-user files go under the tree's system folder, and the current-host file sits in
    // ByHost with the host name in its name.
    EXPECT_TRUE(exists(tree_.path("system/ByHost/com.harlow.SDK.host1.json")));
    EXPECT_TRUE(exists(tree_.path("system/com.harlow.SDK.json")));
}

TEST_F(PrefStoreTest, AChangeThatChangesNothingWritesNothing) {
    // Erasing a key that is not there leaves the table equal, so no file is created at all.
    ASSERT_EQ(store_.update([](PrefTable& values) { values.erase("missing"); }), 0);
    EXPECT_FALSE(exists(file()));
}

TEST_F(PrefStoreTest, RefusesTextThatIsNotUtf8AndKeepsTheFile) {
    ASSERT_EQ(setValue(store_, "a", PrefValue::text("good")), 0);
    const std::string before = contents(file());
    // The lone byte 0xFF is not a lead byte of any UTF-8 sequence, so the whole change is refused.
    EXPECT_EQ(setValue(store_, "b", PrefValue::text("bad\xFF")), EILSEQ);
    EXPECT_EQ(contents(file()), before);
}

TEST_F(PrefStoreTest, ADamagedFileReadsEmptyAndIsKeptAside) {
    // The string is never closed, so the file does not parse.
    tree_.writeFile("user/ByHost/com.harlow.SDK.host1.json", "[{\"key\": \"a\", \"text\": \"cut");
    std::string keptAside;
    EXPECT_TRUE(read(&keptAside).empty());
    // rfind with position 0 tests whether the name starts with the given prefix.
    EXPECT_EQ(keptAside.rfind(file() + ".damaged-", 0), 0u) << keptAside;
    EXPECT_EQ(contents(keptAside), "[{\"key\": \"a\", \"text\": \"cut");
    EXPECT_FALSE(exists(file()));

    // A second damaged file does not take the place of the first.
    tree_.writeFile("user/ByHost/com.harlow.SDK.host1.json", "second");
    std::string secondKeptAside;
    EXPECT_TRUE(read(&secondKeptAside).empty());
    EXPECT_NE(secondKeptAside, keptAside);
    EXPECT_EQ(contents(secondKeptAside), "second");
    EXPECT_EQ(contents(keptAside), "[{\"key\": \"a\", \"text\": \"cut");

    // The helper empties its string when nothing was set aside.
    std::string none = "unchanged";
    EXPECT_TRUE(read(&none).empty());
    EXPECT_EQ(none, "");
}

TEST_F(PrefStoreTest, AChangeNeverOverwritesADamagedFile) {
    tree_.writeFile("user/ByHost/com.harlow.SDK.host1.json", "not json");
    PrefReport report;
    ASSERT_EQ(
        store_.update([](PrefTable& values) { values.insert_or_assign("a", PrefValue::number(1)); }, &report),
        0);
    ASSERT_EQ(report.keptAside.size(), 1u);
    EXPECT_EQ(contents(report.keptAside[0]), "not json");
    EXPECT_EQ(read(), (PrefTable{{"a", PrefValue::number(1)}}));
}

TEST_F(PrefStoreTest, AFileTooLargeToReadIsNeitherWrittenNorKept) {
    ASSERT_EQ(setValue(store_, "a", PrefValue::number(1)), 0);
    const std::string before = contents(file());
    // As Base64 text the value passes the 64 MiB a file may have.
    const std::vector<uint8_t> huge(50 * 1024 * 1024, 0x5A);
    EXPECT_EQ(setValue(store_, "huge", PrefValue::data(huge)), EFBIG);
    // Not EXPECT_EQ: a failure would print the whole file.
    EXPECT_TRUE(contents(file()) == before);
    EXPECT_EQ(setValue(store_, "b", PrefValue::number(2)), 0);
    EXPECT_EQ(read(), (PrefTable{{"a", PrefValue::number(1)}, {"b", PrefValue::number(2)}}));

    // One written before the limit held is set aside, and the domain works again.
    ASSERT_EQ(::truncate(file().c_str(), 64 * 1024 * 1024 + 1), 0);
    std::string keptAside;
    EXPECT_TRUE(read(&keptAside).empty());
    EXPECT_EQ(keptAside.rfind(file() + ".damaged-", 0), 0u) << keptAside;
    EXPECT_EQ(setValue(store_, "c", PrefValue::number(3)), 0);
    // The keys a and b went aside with the oversized file.
    EXPECT_EQ(read(), (PrefTable{{"c", PrefValue::number(3)}}));
}

TEST_F(PrefStoreTest, SomethingElseInThePlaceOfTheFileIsAnError) {
    ASSERT_EQ(setValue(store_, "a", PrefValue::number(1)), 0);
    ASSERT_EQ(::unlink(file().c_str()), 0);
    const struct {
        const char* name;
        std::function<void()> make;
        int error;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, EINVAL},
        {"folder", [&] { tree_.makeFolder("user/ByHost/com.harlow.SDK.host1.json"); }, EINVAL},
    };
    // Each case must fail both a read and a change with EINVAL, leaving the caller's table as it
    // was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        PrefTable values = {{"kept", PrefValue::number(7)}};
        EXPECT_EQ(store_.read(values), c.error);
        EXPECT_EQ(values.size(), 1u);
        EXPECT_EQ(setValue(store_, "b", PrefValue::number(2)), c.error);
        // Clears the path for the next case.
        std::filesystem::remove(file());
    }
}

TEST_F(PrefStoreTest, LinksPlantedAsTheFileOrItsLockAreSetAside) {
    tree_.writeFile("elsewhere", "not ours");
    const struct {
        const char* name;
        std::string planted;
    } cases[] = {{"file", file()}, {"lock file", file() + ".lock"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so only the link planted for that case is there.
        std::filesystem::remove_all(tree_.path("user"));
        // The planted path is absolute; the root and its separator are cut off to make it relative
        // to the tree.
        tree_.makeLink(c.planted.substr(tree_.root().size() + 1), tree_.path("elsewhere"));
        PrefReport report;
        EXPECT_EQ(store_.update([](PrefTable& values) { values.insert_or_assign("a", PrefValue::number(1)); },
                                &report),
                  0);
        ASSERT_EQ(report.keptAside.size(), 1u);
        EXPECT_EQ(report.keptAside[0].rfind(c.planted + ".damaged-", 0), 0u) << report.keptAside[0];
        // The link itself is moved aside, and the file it points to is neither read nor written.
        EXPECT_TRUE(std::filesystem::is_symlink(report.keptAside[0]));
        EXPECT_EQ(read(), (PrefTable{{"a", PrefValue::number(1)}}));
        EXPECT_EQ(contents(tree_.path("elsewhere")), "not ours");
    }

    // A read sets a linked file aside too, and reads no values through it.
    tree_.writeFile("elsewhere.json", "[{\"key\": \"planted\", \"number\": 1}]");
    std::filesystem::remove(file());
    tree_.makeLink("user/ByHost/com.harlow.SDK.host1.json", tree_.path("elsewhere.json"));
    std::string keptAside;
    EXPECT_TRUE(read(&keptAside).empty());
    EXPECT_EQ(keptAside.rfind(file() + ".damaged-", 0), 0u) << keptAside;
}

// A set-up of the folders under a fresh tree, whose store folder is <tree>/cfg/prefs, and the folder
// (relative to the tree) that it makes the store refuse.
struct FolderCase {
    // Shown in the trace when a case fails.
    const char* name;
    std::function<void(const testing::FakeTree&)> make;
    // The folder, relative to the tree, that the refusal text must name.
    const char* refused;
    // The end of the refusal text after the folder's name.
    const char* problem;
};

// The store neither reads from nor writes to folders that another user could change, and names the
// folder it refused.
void expectRefused(const PrefStore& store, const FolderCase& c) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new tree, so one case's folders cannot affect the next.
    testing::FakeTree tree;
    c.make(tree);
    // While folders lives, the store's user folder, system folder and host name are the ones given
    // here.
    const ScopedPrefsFolders folders({tree.path("cfg/prefs"), tree.path("system"), "host1"});
    const std::string refusal = "The preferences folder " + tree.path(c.refused) + " " + c.problem;
    PrefReport report;
    EXPECT_EQ(
        store.update([](PrefTable& values) { values.insert_or_assign("a", PrefValue::number(1)); }, &report),
        EPERM);
    EXPECT_EQ(report.refusal, refusal);
    PrefTable values = {{"kept", PrefValue::number(7)}};
    // The report is reused; the read must set the same refusal again, and the table must stay
    // untouched.
    EXPECT_EQ(store.read(values, &report), EPERM);
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(report.refusal, refusal);
    // No regular file, not even the lock file, may exist anywhere in the tree after a refusal.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was written";
    }
}

TEST_F(PrefStoreTest, FoldersThatALinkOrOtherUsersCouldChangeAreRefused) {
    const FolderCase cases[] = {
        {"store folder is a link",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("elsewhere");
             tree.makeLink("cfg/prefs", tree.path("elsewhere"));
         },
         "cfg/prefs", "is a symbolic link"},
        {"host folder is a link",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("elsewhere");
             tree.makeLink("cfg/prefs/ByHost", tree.path("elsewhere"));
         },
         "cfg/prefs/ByHost", "is a symbolic link"},
        {"store folder open to others",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("cfg/prefs");
             ASSERT_EQ(::chmod(tree.path("cfg/prefs").c_str(), 0777), 0);
         },
         "cfg/prefs", "may be written by other users"},
        {"folder above open to others",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("cfg");
             // The sticky bit does not help: a folder above that everyone may write is still
             // refused.
             ASSERT_EQ(::chmod(tree.path("cfg").c_str(), 01777), 0);
         },
         "cfg", "may be written by other users"},
    };
    for (const FolderCase& c : cases) {
        expectRefused(store_, c);
    }

    // A link above the store's folder is common (a linked ~/.config): the folder it leads to is judged.
    testing::FakeTree tree;
    tree.makeFolder("mine");
    // cfg is a link to a folder of this user that others may not write, so it is accepted and the
    // file is made in the folder it leads to.
    tree.makeLink("cfg", tree.path("mine"));
    const ScopedPrefsFolders folders({tree.path("cfg/prefs"), tree.path("system"), "host1"});
    EXPECT_EQ(setValue(store_, "a", PrefValue::number(1)), 0);
    EXPECT_TRUE(exists(tree.path("mine/prefs/ByHost/com.harlow.SDK.host1.json")));
}

TEST_F(PrefStoreTest, FoldersOfAnotherUserAreRefused) {
    // chown to another owner needs root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // Any uid other than root's, which this test runs as.
    constexpr uid_t kOtherUser = 65534;
    const FolderCase cases[] = {
        {"store folder",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("cfg/prefs");
             ASSERT_EQ(::chown(tree.path("cfg/prefs").c_str(), kOtherUser, kOtherUser), 0);
         },
         "cfg/prefs", "belongs to another user"},
        {"folder above, reached through a link",
         [](const testing::FakeTree& tree) {
             tree.makeFolder("theirs");
             ASSERT_EQ(::chown(tree.path("theirs").c_str(), kOtherUser, kOtherUser), 0);
             tree.makeLink("cfg", tree.path("theirs"));
         },
         "cfg", "belongs to another user"},
    };
    for (const FolderCase& c : cases) {
        expectRefused(store_, c);
    }
}

TEST_F(PrefStoreTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_EQ(setValue(store_, "a", PrefValue::text("old")), 0);
    const std::string before = contents(file());

    // The file size limit makes the write of the new file fail part way.
    const int status = waitFor(startChild([&] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Sixteen bytes are far fewer than the new file with its 1000 characters of text.
        const rlimit limit = {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return setValue(store_, "b", PrefValue::text(std::string(1000, 'x')));
    }));
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with what setValue answered.
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(contents(file()), before);
    // The failed transaction removes its temporary file.
    EXPECT_FALSE(exists(file() + ".tmp"));
}

TEST_F(PrefStoreTest, AWriterKilledPartWayLeavesTheOldFileWhole) {
    ASSERT_EQ(setValue(store_, "a", PrefValue::text("old")), 0);
    const std::string before = contents(file());

    // Past the file size limit the kernel kills the writer in the middle of writing the new file.
    const int status = waitFor(startChild([&] {
        // SIGXFSZ keeps its default action here, so the process dies at the write past the limit.
        const rlimit limit = {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return setValue(store_, "b", PrefValue::text(std::string(1000, 'x')));
    }));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(contents(file()), before);
    // The dead writer had no chance to remove its temporary file.
    EXPECT_TRUE(exists(file() + ".tmp"));

    // The next writer replaces what the dead one left.
    ASSERT_EQ(setValue(store_, "c", PrefValue::number(3)), 0);
    EXPECT_EQ(read(), (PrefTable{{"a", PrefValue::text("old")}, {"c", PrefValue::number(3)}}));
    EXPECT_FALSE(exists(file() + ".tmp"));
}

}  // namespace
}  // namespace platform::prefs
