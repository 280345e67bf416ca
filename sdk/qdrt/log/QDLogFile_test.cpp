#include "qdrt/log/QDLogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/testing/HeldChild.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/log/testing/QDLogFileTestPeer.h"

namespace {

using platform::testing::HeldChild;

const std::string kBom = "\xEF\xBB\xBF";
constexpr QDLogFile::Creation kCreated = QDLogFile::Creation::eCreated;
constexpr QDLogFile::Creation kUnlocked = QDLogFile::Creation::eUnlocked;
constexpr QDLogFile::Creation kInUse = QDLogFile::Creation::eInUse;
constexpr QDLogFile::Creation kFailed = QDLogFile::Creation::eFailed;

// A lock call of a file system that keeps no locks.
int refuseLock(int /*descriptor*/) {
    errno = ENOLCK;
    return -1;
}

// The file that removeFirst takes away, as another process's removal would, before it passes the lock
// call on; empty once done. What goes in its place is gNewcomer, when not empty.
std::string gRemoveFirst;
std::string gNewcomer;

int removeFirst(int descriptor) {
    if (!gRemoveFirst.empty()) {
        const std::string path = std::exchange(gRemoveFirst, std::string());
        EXPECT_EQ(QDLogFile::removeUnused(path.c_str()).getCode(), 2000u);
        if (!gNewcomer.empty()) {
            std::ofstream(path, std::ios::binary) << gNewcomer;
        }
    }
    return QDLogFileTestPeer::lock(descriptor);
}

// What holds a file while a test tries it: this process, or a child process. childFile is opened only in
// the child's copy of memory.
struct Holders {
    QDLogFile file;
    QDLogFile childFile;
    std::unique_ptr<HeldChild> child;
};

// A child process creates the file at path, writes "other's" and holds it.
void holdInChild(const std::string& path, Holders& holders) {
    holders.child = std::make_unique<HeldChild>([&] {
        return holders.childFile.create(path.c_str()) == kCreated && holders.childFile.write("other's", true);
    });
    ASSERT_TRUE(holders.child->ready());
}

class QDLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/qdlogfile_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        mPath = mFolder + "/test.log";
    }
    void TearDown() override {
        mFile.close();
        std::string command = "rm -rf '" + mFolder + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string mFolder;
    std::string mPath;
    QDLogFile mFile;
};

TEST_F(QDLogFileTest, CreateWritesTheByteOrderMarkAndLines) {
    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    EXPECT_TRUE(mFile.isOpen());
    EXPECT_TRUE(mFile.write("first", true));
    EXPECT_TRUE(mFile.write("no newline", false));
    mFile.write("third");
    EXPECT_EQ(contents(mPath), kBom + "first\nno newlinethird\n");
    EXPECT_EQ(mFile.size(), contents(mPath).size());

    struct stat status {};
    ASSERT_EQ(stat(mPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(QDLogFileTest, CreateEmptiesAnExistingFile) {
    writeFile(mPath, "old content");
    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    EXPECT_EQ(contents(mPath), kBom);
    ASSERT_TRUE(mFile.open(mPath.c_str(), false));
    EXPECT_EQ(contents(mPath), kBom);
}

// The lock belongs to the open file, so a second open of this process meets it as another process would.
TEST_F(QDLogFileTest, CreateLeavesAFileInUseUntouched) {
    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    ASSERT_TRUE(mFile.write("held", true));
    {
        QDLogFile second;
        EXPECT_EQ(second.create(mPath.c_str()), QDLogFile::Creation::eInUse);
        EXPECT_FALSE(second.isOpen());
    }
    ASSERT_TRUE(mFile.write("still held", true));
    EXPECT_EQ(contents(mPath), kBom + "held\nstill held\n");

    ASSERT_TRUE(mFile.close());
    QDLogFile next;
    EXPECT_EQ(next.create(mPath.c_str()), kCreated);
    EXPECT_EQ(contents(mPath), kBom);
}

// What create meets at the path, a row a case: the lock of a live process keeps the file as it is; a holder
// that ended or closed the file leaves it free, also while a child forked meanwhile still has it open; a
// lock refused for another reason (ENOLCK) is done without; a file taken away between the open and the
// lock is not used, and the new file at the path is the one written.
TEST_F(QDLogFileTest, CreateTakesTheLockThatNobodyHolds) {
    const struct {
        const char* name;
        std::function<void(const std::string&, Holders&)> prepare;
        QDLogFileTestPeer::LockCall lockCall;  // null: flock
        QDLogFile::Creation created;
    } cases[] = {
        {"held by a live process", holdInChild, nullptr, kInUse},
        {"left by a process that ended",
         [](const std::string& path, Holders& holders) {
             holdInChild(path, holders);
             ASSERT_TRUE(holders.child->release());
         },
         nullptr, kCreated},
        {"closed here while a child forked meanwhile has it open",
         [](const std::string& path, Holders& holders) {
             ASSERT_EQ(holders.file.create(path.c_str()), kCreated);
             holders.child = std::make_unique<HeldChild>([] { return true; });
             ASSERT_TRUE(holders.child->ready());
             ASSERT_TRUE(holders.file.close());
         },
         nullptr, kCreated},
        {"on a file system that keeps no locks",
         [](const std::string& path, Holders&) { writeFile(path, "old"); }, &refuseLock, kUnlocked},
        {"taken away between the open and the lock",
         [](const std::string& path, Holders&) {
             writeFile(path, "old");
             gRemoveFirst = path;
         },
         &removeFirst, kCreated},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mFolder + "/" + std::to_string(++index) + ".log";
        Holders holders;
        c.prepare(path, holders);
        std::optional<QDLogFileTestPeer> peer;
        if (c.lockCall != nullptr) {
            peer.emplace(c.lockCall);
        }
        QDLogFile mine;
        EXPECT_EQ(mine.create(path.c_str()), c.created);
        peer.reset();
        EXPECT_EQ(mine.write("mine", true), c.created != kInUse);
        EXPECT_EQ(contents(path), kBom + (c.created == kInUse ? "other's\n" : "mine\n"));
        EXPECT_TRUE(mine.close());
        if (holders.child != nullptr && holders.child->pid() > 0) {
            EXPECT_TRUE(holders.child->release());
        }
    }
}

// What removeUnused meets at the path, a row a case: only a log file whose lock nobody holds goes. A held
// one, anything but a regular file of this user with one name, and a file whose lock cannot be tried stay
// as they are, and a link's target is never touched. A file that another removal took between the open
// and the lock is gone already, and a new file put in its place stays.
TEST_F(QDLogFileTest, RemoveUnusedTakesOnlyAFileThatNobodyHolds) {
    const std::string outside = mFolder + "/outside";
    const struct {
        const char* name;
        std::function<void(const std::string&, Holders&)> prepare;
        QDLogFileTestPeer::LockCall lockCall;  // null: flock
        QDResultCode code;
        bool stays;        // something is left at the path
        const char* kept;  // what a regular file left there holds; null: not a regular file
        bool needsRoot;
    } cases[] = {
        {"a file nobody holds", [](const std::string& path, Holders&) { writeFile(path, "old"); }, nullptr,
         QDError::eNoError, false, nullptr, false},
        {"a file held here",
         [](const std::string& path, Holders& holders) {
             ASSERT_EQ(holders.file.create(path.c_str()), kCreated);
         },
         nullptr, QDError::eInUse, true, "\xEF\xBB\xBF", false},
        {"a file held by a live process", holdInChild, nullptr, QDError::eInUse, true,
         "\xEF\xBB\xBFother's\n", false},
        {"nothing", [](const std::string&, Holders&) {}, nullptr, QDError::eNotFound, false, nullptr, false},
        {"a link to a file outside",
         [&](const std::string& path, Holders&) { ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); },
         nullptr, QDError::eNoAccess, true, nullptr, false},
        {"a folder", [](const std::string& path, Holders&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         nullptr, QDError::eNoAccess, true, nullptr, false},
        {"a fifo", [](const std::string& path, Holders&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         nullptr, QDError::eNoAccess, true, nullptr, false},
        {"a second name of a file",
         [](const std::string& path, Holders&) {
             writeFile(path + ".other", "old");
             ASSERT_EQ(link((path + ".other").c_str(), path.c_str()), 0);
         },
         nullptr, QDError::eNoAccess, true, "old", false},
        {"another user's file",
         [](const std::string& path, Holders&) {
             writeFile(path, "old");
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         nullptr, QDError::eNoAccess, true, "old", true},
        {"a file whose lock the file system refuses",
         [](const std::string& path, Holders&) { writeFile(path, "old"); }, &refuseLock,
         qdResultCodeFromErrno(ENOLCK), true, "old", false},
        {"a file another removal took, a new one in its place",
         [](const std::string& path, Holders&) {
             writeFile(path, "old");
             gRemoveFirst = path;
             gNewcomer = "newcomer";
         },
         &removeFirst, QDError::eNotFound, true, "newcomer", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            continue;
        }
        const std::string path = mFolder + "/" + std::to_string(++index) + ".log";
        writeFile(outside, "precious");
        Holders holders;
        c.prepare(path, holders);
        std::optional<QDLogFileTestPeer> peer;
        if (c.lockCall != nullptr) {
            peer.emplace(c.lockCall);
        }
        const QDResult removed = QDLogFile::removeUnused(path.c_str());
        peer.reset();
        gNewcomer.clear();
        EXPECT_EQ(removed.getCode(), c.code) << removed.getText();
        struct stat status {};
        EXPECT_EQ(lstat(path.c_str(), &status) == 0, c.stays);
        if (c.kept != nullptr) {
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(contents(path), c.kept);
        }
        EXPECT_EQ(contents(outside), "precious");
        if (holders.child != nullptr) {
            EXPECT_TRUE(holders.child->release());
        }
    }
}

TEST_F(QDLogFileTest, AppendNeedsAnExistingFile) {
    EXPECT_FALSE(mFile.open(mPath.c_str(), true));
    EXPECT_FALSE(mFile.openExisting(mPath.c_str()));
    EXPECT_FALSE(mFile.isOpen());
    EXPECT_NE(access(mPath.c_str(), F_OK), 0);

    writeFile(mPath, kBom + "kept\n");
    ASSERT_TRUE(mFile.openExisting(mPath.c_str()));
    EXPECT_TRUE(mFile.write("added", true));
    EXPECT_EQ(contents(mPath), kBom + "kept\nadded\n");
}

TEST_F(QDLogFileTest, RefusesWhatItCannotWrite) {
    EXPECT_EQ(mFile.create(nullptr), kFailed);
    EXPECT_FALSE(mFile.open(nullptr, true));
    EXPECT_FALSE(mFile.write("no file", true));
    EXPECT_EQ(mFile.size(), 0u);
    EXPECT_FALSE(mFile.truncate(0));
    EXPECT_TRUE(mFile.close());

    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    EXPECT_FALSE(mFile.write("", true));
    EXPECT_FALSE(mFile.write(nullptr, true));
    EXPECT_EQ(contents(mPath), kBom);
    EXPECT_TRUE(mFile.close());
    EXPECT_FALSE(mFile.isOpen());
    EXPECT_EQ(mFile.create((mFolder + "/missing/test.log").c_str()), kFailed);
}

// Appending and creating alike write only a regular file of this user with one name; what they refuse
// stays as it was.
TEST_F(QDLogFileTest, WritesOnlyARegularFileWithOneName) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        bool written;
    } cases[] = {
        {"own file, open to others", [](const std::string& path) { writeFile(path, "kept\n"); }, true},
        {"second name of a file",
         [](const std::string& path) {
             writeFile(path + ".other", "kept\n");
             ASSERT_EQ(link((path + ".other").c_str(), path.c_str()), 0);
         },
         false},
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, false},
        {"folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, false},
    };
    for (const bool append : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", append" : ", create"));
            const std::string path = mFolder + "/" + c.name + (append ? " a" : " c");
            c.make(path);
            ASSERT_EQ(chmod(path.c_str(), 0666), 0);
            EXPECT_EQ(append ? mFile.openExisting(path.c_str()) : mFile.create(path.c_str()) == kCreated,
                      c.written);
            EXPECT_EQ(mFile.write("added", true), c.written);
            struct stat status {};
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, c.written ? 0600u : 0666u);
            if (S_ISREG(status.st_mode)) {
                const std::string before = c.written && !append ? kBom : "kept\n";
                EXPECT_EQ(contents(path), c.written ? before + "added\n" : before);
            }
            mFile.close();
        }
    }
}

TEST_F(QDLogFileTest, RefusesAFileOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    writeFile(mPath, "kept\n");
    ASSERT_EQ(chmod(mPath.c_str(), 0666), 0);
    ASSERT_EQ(chown(mPath.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(mFile.openExisting(mPath.c_str()));
    EXPECT_EQ(mFile.create(mPath.c_str()), kFailed);
    EXPECT_EQ(contents(mPath), "kept\n");
}

TEST_F(QDLogFileTest, NeverFollowsASymbolicLink) {
    std::string victim = mFolder + "/victim";
    writeFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), mPath.c_str()), 0);
    EXPECT_EQ(mFile.create(mPath.c_str()), kFailed);
    EXPECT_FALSE(mFile.openExisting(mPath.c_str()));
    EXPECT_EQ(contents(victim), "precious");
}

TEST_F(QDLogFileTest, TruncateKeepsWholeCharacters) {
    // After the mark: "ab" at 3-4, the euro sign E2 82 AC at 5-7, "c" at 8.
    const std::string text =
        "ab\xE2\x82\xAC"
        "c";
    struct Case {
        uint64_t size;
        std::string kept;
    };
    const Case cases[] = {
        {9, kBom + text}, {8, kBom + "ab\xE2\x82\xAC"},
        {7, kBom + "ab"}, {6, kBom + "ab"},
        {5, kBom + "ab"}, {4, kBom + "a"},
        {2, "\xEF\xBB"},  {20, kBom + text + std::string(20 - 9, '\0')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
        ASSERT_TRUE(mFile.write(text.c_str(), false));
        EXPECT_TRUE(mFile.truncate(test.size));
        EXPECT_EQ(contents(mPath), test.kept);
        EXPECT_EQ(mFile.size(), test.kept.size());
    }
    // Writing goes on at the cut.
    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    ASSERT_TRUE(mFile.write(text.c_str(), false));
    ASSERT_TRUE(mFile.truncate(6));
    EXPECT_TRUE(mFile.write("z", true));
    EXPECT_EQ(contents(mPath), kBom + "abz\n");
}

TEST_F(QDLogFileTest, TruncateRefusesFourContinuationBytes) {
    ASSERT_EQ(mFile.create(mPath.c_str()), kCreated);
    ASSERT_TRUE(mFile.write("\x80\x80\x80\x80\x80", false));
    EXPECT_FALSE(mFile.truncate(7));
    EXPECT_EQ(mFile.size(), 8u);
}

}  // namespace
