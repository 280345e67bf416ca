#include "qdrt/log/QDLogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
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
constexpr QDLogFile::Creation kForeign = QDLogFile::Creation::eForeign;
constexpr QDLogFile::Creation kFailed = QDLogFile::Creation::eFailed;

// The mark that the tests' files carry when they name themselves, and a file that carries it after a
// few other lines.
constexpr char kMark[] = "this file names itself";
const std::string kMarked = kBom + "an earlier line\n" + kMark + "\na later line\n";

// A file whose mark ends after its first end bytes.
std::string markedUpTo(size_t end) {
    const size_t filler = end - kBom.size() - std::strlen(kMark);
    return kBom + std::string(filler, 'x') + kMark + "\n";
}

// The end of a mark that the first 64 KiB, as much as is read at once, cut in two.
constexpr size_t kAcrossReads = 64 * 1024 + 5;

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
        EXPECT_EQ(QDLogFile::removeUnused(path.c_str(), kMark).getCode(), 2000u);
        if (!gNewcomer.empty()) {
            std::ofstream(path, std::ios::binary) << gNewcomer;
        }
    }
    return QDLogFileTestPeer::lock(descriptor);
}

// The file that rewriteFirst writes gNewcomer over, in place, before it passes the lock call on, as a
// process that took the file and ended between another's open and lock would; empty once done.
std::string gRewriteFirst;

int rewriteFirst(int descriptor) {
    if (!gRewriteFirst.empty()) {
        std::ofstream(std::exchange(gRewriteFirst, std::string()), std::ios::binary) << gNewcomer;
    }
    return QDLogFileTestPeer::lock(descriptor);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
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

// A row's preparation that writes text at the path.
std::function<void(const std::string&, Holders&)> writing(const std::string& text) {
    return [text](const std::string& path, Holders&) { writeFile(path, text); };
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
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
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
// lock is not used, and the new file at the path is the one written. Given a mark, create empties only a
// file that carries it within the window, as found under the lock, or one that holds no line; any other
// file stays as it was, with or without the lock.
TEST_F(QDLogFileTest, CreateTakesTheLockThatNobodyHolds) {
    const auto nothing = [](const std::string&, Holders&) {};
    const struct {
        const char* name;
        std::function<void(const std::string&, Holders&)> prepare;
        const char* mark;                      // null: create without a mark
        QDLogFileTestPeer::LockCall lockCall;  // null: flock
        QDLogFile::Creation created;
    } cases[] = {
        {"held by a live process", holdInChild, nullptr, nullptr, kInUse},
        {"left by a process that ended",
         [](const std::string& path, Holders& holders) {
             holdInChild(path, holders);
             ASSERT_TRUE(holders.child->release());
         },
         nullptr, nullptr, kCreated},
        {"closed here while a child forked meanwhile has it open",
         [](const std::string& path, Holders& holders) {
             ASSERT_EQ(holders.file.create(path.c_str()), kCreated);
             holders.child = std::make_unique<HeldChild>([] { return true; });
             ASSERT_TRUE(holders.child->ready());
             ASSERT_TRUE(holders.file.close());
         },
         nullptr, nullptr, kCreated},
        {"on a file system that keeps no locks", writing("old"), nullptr, &refuseLock, kUnlocked},
        {"taken away between the open and the lock",
         [](const std::string& path, Holders&) {
             writeFile(path, kMarked);
             gRemoveFirst = path;
         },
         nullptr, &removeFirst, kCreated},
        {"with a mark, nothing", nothing, kMark, nullptr, kCreated},
        {"with a mark, a file that carries it", writing(kMarked), kMark, nullptr, kCreated},
        {"with a mark, a file of only the byte-order mark", writing(kBom), kMark, nullptr, kCreated},
        {"with a mark, a file of part of it", writing(kBom.substr(0, 2)), kMark, nullptr, kCreated},
        {"with a mark, an empty file", writing(""), kMark, nullptr, kCreated},
        {"with a mark, a file of other lines", writing(kBom + "other's\n"), kMark, nullptr, kForeign},
        {"with a mark, one byte of another kind", writing("x"), kMark, nullptr, kForeign},
        {"with a mark, a file that carries it up to the window's end",
         writing(markedUpTo(QDLogFile::kMarkWindow)), kMark, nullptr, kCreated},
        {"with a mark, a file that carries it across two reads", writing(markedUpTo(kAcrossReads)), kMark,
         nullptr, kCreated},
        {"with a mark, a file that cannot be read", writing(kMarked), kMark,
         &QDLogFileTestPeer::lockUnreadable, kFailed},
        {"with a mark, a file that carries it only past the window",
         writing(markedUpTo(QDLogFile::kMarkWindow + 1)), kMark, nullptr, kForeign},
        {"with a mark, a file of other lines on a file system that keeps no locks",
         writing(kBom + "other's\n"), kMark, &refuseLock, kForeign},
        {"with a mark, a file that carries it on a file system that keeps no locks", writing(kMarked), kMark,
         &refuseLock, kUnlocked},
        {"with a mark, a file that loses it between the open and the lock",
         [](const std::string& path, Holders&) {
             writeFile(path, kMarked);
             gRewriteFirst = path;
             gNewcomer = kBom + "newcomer\n";
         },
         kMark, &rewriteFirst, kForeign},
        {"with a mark, a file that carries it, held by a live process",
         [](const std::string& path, Holders& holders) {
             holders.child = std::make_unique<HeldChild>([&holders, path] {
                 return holders.childFile.create(path.c_str()) == kCreated &&
                        holders.childFile.write(kMark, true);
             });
             ASSERT_TRUE(holders.child->ready());
         },
         kMark, nullptr, kInUse},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mFolder + "/" + std::to_string(++index) + ".log";
        Holders holders;
        c.prepare(path, holders);
        // What stands at the path once a stand-in has written over it.
        const std::string before = gNewcomer.empty() ? contents(path) : gNewcomer;
        std::optional<QDLogFileTestPeer> peer;
        if (c.lockCall != nullptr) {
            peer.emplace(c.lockCall);
        }
        QDLogFile mine;
        EXPECT_EQ(mine.create(path.c_str(), c.mark), c.created);
        peer.reset();
        gNewcomer.clear();
        const bool used = c.created == kCreated || c.created == kUnlocked;
        EXPECT_EQ(mine.write("mine", true), used);
        if (used) {
            EXPECT_EQ(contents(path), kBom + "mine\n");
        } else {
            EXPECT_TRUE(contents(path) == before);  // not printed: a file may be as long as the window
        }
        EXPECT_TRUE(mine.close());
        if (holders.child != nullptr && holders.child->pid() > 0) {
            EXPECT_TRUE(holders.child->release());
        }
    }
}

// What removeUnused meets at the path, a row a case: only a log file whose lock nobody holds and that
// carries the mark within the window, as found under the lock, goes. A held one, one without the mark
// (an empty one included), anything but a regular file of this user with one name, and a file whose lock
// cannot be tried stay as they are, and a link's target is never touched. A file that another removal
// took between the open and the lock is gone already, and a new file put in its place stays.
TEST_F(QDLogFileTest, RemoveUnusedTakesOnlyAFileThatNobodyHolds) {
    const std::string outside = mFolder + "/outside";
    const struct {
        const char* name;
        std::function<void(const std::string&, Holders&)> prepare;
        QDLogFileTestPeer::LockCall lockCall;  // null: flock
        QDResultCode code;
        bool stays;                       // something is left at the path
        std::optional<std::string> kept;  // what a regular file left there holds; none: not a regular file
        bool needsRoot;
    } cases[] = {
        {"a file nobody holds", writing(kMarked), nullptr, QDError::eNoError, false, std::nullopt, false},
        {"a file that carries the mark at the window's end", writing(markedUpTo(QDLogFile::kMarkWindow)),
         nullptr, QDError::eNoError, false, std::nullopt, false},
        {"a file that carries the mark across two reads", writing(markedUpTo(kAcrossReads)), nullptr,
         QDError::eNoError, false, std::nullopt, false},
        {"a file that cannot be read", writing(kMarked), &QDLogFileTestPeer::lockUnreadable,
         qdResultCodeFromErrno(EBADF), true, kMarked, false},
        {"a file that carries the mark only past the window", writing(markedUpTo(QDLogFile::kMarkWindow + 1)),
         nullptr, QDError::eBadFormat, true, markedUpTo(QDLogFile::kMarkWindow + 1), false},
        {"a file of other lines", writing(kBom + "other's\n"), nullptr, QDError::eBadFormat, true,
         "\xEF\xBB\xBFother's\n", false},
        {"a file of only the byte-order mark", writing(kBom), nullptr, QDError::eBadFormat, true,
         "\xEF\xBB\xBF", false},
        {"an empty file", writing(""), nullptr, QDError::eBadFormat, true, "", false},
        {"a file that loses the mark between the open and the lock",
         [](const std::string& path, Holders&) {
             writeFile(path, kMarked);
             gRewriteFirst = path;
             gNewcomer = "newcomer";
         },
         &rewriteFirst, QDError::eBadFormat, true, "newcomer", false},
        {"a file held here",
         [](const std::string& path, Holders& holders) {
             ASSERT_EQ(holders.file.create(path.c_str()), kCreated);
             ASSERT_TRUE(holders.file.write(kMark, true));
         },
         nullptr, QDError::eInUse, true, "\xEF\xBB\xBFthis file names itself\n", false},
        {"a file held by a live process", holdInChild, nullptr, QDError::eInUse, true,
         "\xEF\xBB\xBFother's\n", false},
        {"nothing", [](const std::string&, Holders&) {}, nullptr, QDError::eNotFound, false, std::nullopt,
         false},
        {"a link to a file outside",
         [&](const std::string& path, Holders&) { ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); },
         nullptr, QDError::eNoAccess, true, std::nullopt, false},
        {"a folder", [](const std::string& path, Holders&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         nullptr, QDError::eNoAccess, true, std::nullopt, false},
        {"a fifo", [](const std::string& path, Holders&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         nullptr, QDError::eNoAccess, true, std::nullopt, false},
        {"a second name of a file",
         [](const std::string& path, Holders&) {
             writeFile(path + ".other", kMarked);
             ASSERT_EQ(link((path + ".other").c_str(), path.c_str()), 0);
         },
         nullptr, QDError::eNoAccess, true, kMarked, false},
        {"another user's file",
         [](const std::string& path, Holders&) {
             writeFile(path, kMarked);
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         nullptr, QDError::eNoAccess, true, kMarked, true},
        {"a file whose lock the file system refuses", writing(kMarked), &refuseLock,
         qdResultCodeFromErrno(ENOLCK), true, kMarked, false},
        {"a file another removal took, a new one in its place",
         [](const std::string& path, Holders&) {
             writeFile(path, kMarked);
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
        const QDResult removed = QDLogFile::removeUnused(path.c_str(), kMark);
        peer.reset();
        gNewcomer.clear();
        EXPECT_EQ(removed.getCode(), c.code) << removed.getText();
        struct stat status {};
        EXPECT_EQ(lstat(path.c_str(), &status) == 0, c.stays);
        if (c.kept.has_value()) {
            EXPECT_TRUE(S_ISREG(status.st_mode));
            // Not printed: a file may be as long as the window.
            EXPECT_TRUE(contents(path) == *c.kept);
        }
        EXPECT_EQ(contents(outside), "precious");
        if (holders.child != nullptr) {
            EXPECT_TRUE(holders.child->release());
        }
    }
    EXPECT_EQ(QDLogFile::removeUnused((mFolder + "/1.log").c_str(), nullptr).getCode(),
              QDError::eBadParameter);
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
