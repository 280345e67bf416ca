/*
 * Exercises QDFile against the real file system inside a FakeTree folder: opening by access and
 * creation mode, reading bytes and lines, buffered and flushed writing, sizes and seeking, and the
 * static helpers for existence, rename, remove, copy, attributes, times, free space, temporary and
 * rotating file names. Each case checks the result code, the exact result text where it matters,
 * and what is on disk afterwards, read back through std::ifstream, stat or std::filesystem rather
 * than through QDFile. Tests on permissions go through runUnprivileged, because root is not held
 * back by file modes.
 */
#include "qdrt/file/QDFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/testing/FakeTree.h"

namespace {

using platform::testing::FakeTree;

// Reads in binary so NUL, CR and every other byte come back exactly as stored.
std::string contentOf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// Matches only part of the result text, for messages whose full text carries more than the fixed
// part checked.
bool fileContains(const QDResult& result, const char* text) {
    return std::string(result.getText()).find(text) != std::string::npos;
}

// Runs check as a user without privileges, so that file permissions apply as they do to ordinary users:
// in a child process that gives up root when the tests run as root.
bool runUnprivileged(const std::function<bool()>& check) {
    // Without root the permissions already apply, so check runs right here in this process.
    if (geteuid() != 0) {
        return check();
    }
    // The fork lets only the child give up root; the test process keeps it for the chmod calls and
    // cleanup that follow.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first, since once setuid drops root the process can no longer change its
        // group.
        const bool dropped = setgid(kNobody) == 0 && setuid(kNobody) == 0;
        // _exit ends the child without the parent's exit handlers or test teardown; the outcome
        // reaches the parent only as the exit status.
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    // True only when the fork worked, the child was reaped and exited normally with 0, so a failed
    // drop of privileges also counts as failure.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class QDFileTest : public ::testing::Test {
protected:
    // Turns a name inside the fixture's tree into the QDString form the QDFile calls take.
    QDString path(const char* name) const { return QDString(tree_.path(name).c_str()); }

    FakeTree tree_;
};

TEST_F(QDFileTest, OpenDispositions) {
    struct Case {
        const char* what;
        uint32_t access;
        uint32_t creation;
        bool present;  // the file exists beforehand, holding "abc"
        QDResultCode code;
        const char* text;
        const char* contentAfter;  // null: no file
    };
    // Read access still lets kCreateAlways empty a present file and kOpenAlways or kCreateNew
    // create an empty one; only kCreateNew on a present file and kOpenExisting on a missing one
    // fail, and both leave the disk as it was.
    const Case cases[] = {
        {"create new, present", QDFile::kAccessWrite, QDFile::kCreateNew, true, QDError::eExists,
         "QDFile::open() - file already exists.", "abc"},
        {"create new, missing", QDFile::kAccessWrite, QDFile::kCreateNew, false, QDError::eNoError, "", ""},
        {"open existing, missing", QDFile::kAccessRead, QDFile::kOpenExisting, false, QDError::eNotFound,
         "QDFile::open() - file does not exist.", nullptr},
        {"read, create always, present", QDFile::kAccessRead, QDFile::kCreateAlways, true, QDError::eNoError,
         "", ""},
        {"read, open always, missing", QDFile::kAccessRead, QDFile::kOpenAlways, false, QDError::eNoError, "",
         ""},
        {"read, create new, missing", QDFile::kAccessRead, QDFile::kCreateNew, false, QDError::eNoError, "",
         ""},
        {"read, open existing, present", QDFile::kAccessRead, QDFile::kOpenExisting, true, QDError::eNoError,
         "", "abc"},
        {"write, create always, present", QDFile::kAccessWrite, QDFile::kCreateAlways, true,
         QDError::eNoError, "", ""},
        {"write, open always, present", QDFile::kAccessWrite, QDFile::kOpenAlways, true, QDError::eNoError,
         "", "abc"},
        {"no access, open existing, missing", 0, QDFile::kOpenExisting, false, QDError::eNotFound,
         "QDFile::open() - file does not exist.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree per case, so a file made by one case is never the present file of the next.
        FakeTree tree;
        const std::string file = tree.path("f");
        if (c.present) {
            tree.writeFile("f", "abc");
        }
        QDFile handle;
        const QDResult result = handle.open(file.c_str(), c.access, c.creation, 1);
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_STREQ(result.getText(), c.text);
        // isOpen answers eYes exactly when open succeeded.
        EXPECT_EQ(handle.isOpen().getCode(), c.code == QDError::eNoError ? QDStatus::eYes : QDStatus::eNo);
        // close succeeds as well on a handle whose open failed.
        EXPECT_EQ(handle.close().getCode(), QDError::eNoError);
        if (c.contentAfter == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            EXPECT_EQ(contentOf(file), c.contentAfter);
        }
    }
}

TEST_F(QDFileTest, OpenRefusesWhatItCannotDo) {
    QDFile file;
    // An empty name is refused with a precondition failure before the disk is touched.
    EXPECT_EQ(file.open("", QDFile::kAccessRead, QDFile::kOpenAlways, 1).getCode(),
              QDError::ePreconditionFailed);
    ASSERT_EQ(file.open(path("a"), QDFile::kAccessWrite, QDFile::kCreateAlways, 1).getCode(),
              QDError::eNoError);
    // A handle already open is not reopened on another name; the call is refused and the first
    // file stays open.
    EXPECT_EQ(file.open(path("b"), QDFile::kAccessWrite, QDFile::kCreateAlways, 1).getCode(),
              QDError::ePreconditionFailed);
    QDFile inMissingFolder;
    const QDResult result =
        inMissingFolder.open(path("none/a"), QDFile::kAccessWrite, QDFile::kCreateAlways, 1);
    EXPECT_EQ(result.getCode(), QDError::eIOError);
    // The failure text names fopen and carries the C library's error number in brackets.
    EXPECT_TRUE(fileContains(result, "Method \"fopen()\" returned CRT error [5]"));
    EXPECT_EQ(inMissingFolder.isOpen().getCode(), QDStatus::eNo);
}

TEST_F(QDFileTest, ReadOnlyFileOpensForReading) {
    tree_.writeFile("cert.pem", "certificate");
    const std::string file = tree_.path("cert.pem");
    // The folder at 0755 lets the unprivileged user reach the file, and 0444 lets nobody write it,
    // so the open succeeds only if read access asks for no write permission.
    ASSERT_EQ(chmod(tree_.root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_TRUE(runUnprivileged([&] {
        QDFile handle;
        char buffer[32] = {};
        size_t count = 0;
        return handle.open(file.c_str(), QDFile::kAccessRead, QDFile::kOpenExisting, 1).getCode() ==
                   QDError::eNoError &&
               handle.read(buffer, sizeof(buffer), nullptr, &count).getCode() == QDError::eNoError &&
               std::string(buffer, count) == "certificate";
    }));
}

TEST_F(QDFileTest, CreateNewNeverFollowsALink) {
    // A link to a file that does not exist yet looks missing, yet must not lead the creation elsewhere.
    tree_.makeLink("planted", tree_.path("elsewhere"));
    // All three access modes are tried, since each may open the file in a different way.
    for (uint32_t access :
         {QDFile::kAccessRead, QDFile::kAccessWrite, QDFile::kAccessRead | QDFile::kAccessWrite}) {
        SCOPED_TRACE(access);
        QDFile file;
        const QDResult result = file.open(path("planted"), access, QDFile::kCreateNew, 1);
        EXPECT_EQ(result.getCode(), QDError::eExists);
        EXPECT_STREQ(result.getText(), "QDFile::open() - file already exists.");
        // The file the link points to must still not exist, so nothing was created through it.
        EXPECT_FALSE(std::filesystem::exists(tree_.path("elsewhere")));
    }
}

TEST_F(QDFileTest, ReadReportsShortReadsAndTheEnd) {
    tree_.writeFile("f", "hello");
    QDFile file;
    char buffer[16];
    bool endOfFile = true;
    size_t count = 99;
    // Reading before open fails with a precondition failure.
    EXPECT_EQ(file.read(buffer, 4, &endOfFile, &count).getCode(), QDError::ePreconditionFailed);
    ASSERT_EQ(file.open(path("f"), QDFile::kAccessRead, QDFile::kOpenExisting, 1).getCode(),
              QDError::eNoError);
    // A zero size is refused and the count output keeps its earlier 99, so outputs are set only on
    // success.
    EXPECT_EQ(file.read(buffer, 0, &endOfFile, &count).getCode(), QDError::eBadParameter);
    EXPECT_EQ(count, 99u);
    // Of "hello" the first 4 bytes arrive without the end flag; the next read of up to 16 gets the
    // single 'o' with the end flag set.
    ASSERT_EQ(file.read(buffer, 4, &endOfFile, &count).getCode(), QDError::eNoError);
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(endOfFile);
    ASSERT_EQ(file.read(buffer, sizeof(buffer), &endOfFile, &count).getCode(), QDError::eNoError);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(endOfFile);
    EXPECT_EQ(buffer[0], 'o');
    // A read already at the end still succeeds, and both outputs may be null.
    EXPECT_EQ(file.read(buffer, sizeof(buffer), nullptr, nullptr).getCode(), QDError::eNoError);
}

// Read through a buffer of its own, piece by piece, the file comes whole with its end, also after a
// rewind and after the file was opened anew.
TEST_F(QDFileTest, AStreamBufferOfItsOwnReadsTheFileAsTheLibrarysDoes) {
    // 100000 bytes cycling through the alphabet, so a block read twice, skipped or out of place
    // changes the content.
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    tree_.writeFile("f", content);
    QDFile file;
    // The buffer size can only be set on an open file.
    EXPECT_EQ(file.setBufferSize(32768).getCode(), QDError::ePreconditionFailed);
    // The second opening checks that the buffer is set up again after close and a new open.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_EQ(file.open(path("f"), QDFile::kAccessRead, QDFile::kOpenExisting, 0).getCode(),
                  QDError::eNoError);
        // A buffer size of zero is refused with eBadParameter.
        EXPECT_EQ(file.setBufferSize(0).getCode(), QDError::eBadParameter);
        ASSERT_EQ(file.setBufferSize(32768).getCode(), QDError::eNoError);
        // The second pass follows seek(0, 0), so it checks that the buffer is read again from the
        // start after a rewind.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            std::string read;
            char piece[4096];
            bool endOfFile = false;
            size_t count = 0;
            // 100000 = 24 × 4096 + 1696, so pieces smaller than the 32768-byte buffer end with a
            // short one; the loop stops only on the end flag, however many bytes the last read
            // carries.
            while (!endOfFile) {
                ASSERT_EQ(file.read(piece, sizeof(piece), &endOfFile, &count).getCode(), QDError::eNoError);
                read.append(piece, count);
            }
            EXPECT_EQ(read, content);
            ASSERT_EQ(file.seek(0, 0).getCode(), QDError::eNoError);
        }
        EXPECT_EQ(file.close().getCode(), QDError::eNoError);
    }
}

TEST_F(QDFileTest, ReadLineKeepsCarriageReturnsAndEndsWithEnd) {
    // The length 24 takes in the NUL that ends the literal, so the file ends "last" followed by a
    // NUL byte.
    tree_.writeFile("f", std::string("one\r\ntwo\n\nnul\0byte\nlast", 24));
    QDFile file;
    ASSERT_EQ(file.open(path("f"), QDFile::kAccessRead, QDFile::kOpenExisting, 1).getCode(),
              QDError::eNoError);
    QDString line;
    // CR is kept and LF dropped, an empty line comes back empty, and the last line needs no
    // newline; EXPECT_STREQ compares only up to the first NUL, so "nul" checks the line up to its
    // embedded NUL.
    for (const char* expected : {"one\r", "two", "", "nul", "last"}) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(file.readLine(line).getCode(), QDError::eNoError);
        EXPECT_STREQ(line.c_str(), expected);
    }
    // After the last line the call gives eEnd with its fixed text and leaves the line empty.
    const QDResult end = file.readLine(line);
    EXPECT_EQ(end.getCode(), QDError::eEnd);
    EXPECT_STREQ(end.getText(), "QDFile::readLine() - End of file reached");
    EXPECT_STREQ(line.c_str(), "");

    tree_.writeFile("empty", "");
    QDFile empty;
    ASSERT_EQ(empty.open(path("empty"), QDFile::kAccessRead, QDFile::kOpenExisting, 1).getCode(),
              QDError::eNoError);
    // An empty file gives eEnd on the very first call.
    EXPECT_EQ(empty.readLine(line).getCode(), QDError::eEnd);
}

TEST_F(QDFileTest, ReadLineHasNoLengthLimit) {
    // A 100000-character line comes back whole, and the line after it is still read intact.
    const std::string longLine(100000, 'x');
    tree_.writeFile("f", longLine + "\nnext\n");
    QDFile file;
    ASSERT_EQ(file.open(path("f"), QDFile::kAccessRead, QDFile::kOpenExisting, 1).getCode(),
              QDError::eNoError);
    QDString line;
    ASSERT_EQ(file.readLine(line).getCode(), QDError::eNoError);
    EXPECT_EQ(line.getLength(), longLine.size());
    ASSERT_EQ(file.readLine(line).getCode(), QDError::eNoError);
    EXPECT_STREQ(line.c_str(), "next");
}

TEST_F(QDFileTest, AutoFlushMakesWritesVisibleAtOnce) {
    // false opens with flags 1 and true with kFlagAutoFlush, so only the flag differs between the
    // two runs.
    for (bool autoFlush : {false, true}) {
        SCOPED_TRACE(autoFlush);
        const QDString name = path(autoFlush ? "flushed" : "buffered");
        QDFile file;
        ASSERT_EQ(file.open(name, QDFile::kAccessWrite, QDFile::kCreateAlways,
                            autoFlush ? QDFile::kFlagAutoFlush : 1)
                      .getCode(),
                  QDError::eNoError);
        size_t written = 0;
        ASSERT_EQ(file.write("12345", 5, &written).getCode(), QDError::eNoError);
        EXPECT_EQ(written, 5u);
        // true adds a newline after the string, giving "ab\n".
        ASSERT_EQ(file.writeString("ab", true).getCode(), QDError::eNoError);
        ASSERT_EQ(file.writeString(QDString("c"), false).getCode(), QDError::eNoError);
        // Without auto flush none of the 9 bytes "12345ab\nc" are in the file before close; with
        // it all of them are there at once.
        EXPECT_EQ(contentOf(name.c_str()), autoFlush ? "12345ab\nc" : "");
        ASSERT_EQ(file.close().getCode(), QDError::eNoError);
        EXPECT_EQ(contentOf(name.c_str()), "12345ab\nc");
    }
    QDFile file;
    ASSERT_EQ(file.open(path("n"), QDFile::kAccessWrite, QDFile::kCreateAlways, 1).getCode(),
              QDError::eNoError);
    // The cast selects the const char* overload; a null string is refused with a precondition
    // failure.
    EXPECT_EQ(file.writeString(static_cast<const char*>(nullptr), true).getCode(),
              QDError::ePreconditionFailed);
}

TEST_F(QDFileTest, SizesAndPositions) {
    QDFile file;
    ASSERT_EQ(
        file.open(path("f"), QDFile::kAccessRead | QDFile::kAccessWrite, QDFile::kCreateAlways, 1).getCode(),
        QDError::eNoError);
    ASSERT_EQ(file.write("0123456789", 10, nullptr).getCode(), QDError::eNoError);
    uint64_t size = 0;
    ASSERT_EQ(file.getSize(size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 10u) << "bytes still buffered count";
    // Truncating to 4 leaves the position at 4, the new end, and the content "0123".
    ASSERT_EQ(file.setSize(4).getCode(), QDError::eNoError);
    uint64_t position = 0;
    ASSERT_EQ(file.getPosition(position).getCode(), QDError::eNoError);
    EXPECT_EQ(position, 4u);
    // The second argument picks the origin: 0 from the start, then 1 from the current position, so
    // the position goes to 1 and then 2 and the read gets "23".
    ASSERT_EQ(file.seek(1, 0).getCode(), QDError::eNoError);
    ASSERT_EQ(file.seek(1, 1).getCode(), QDError::eNoError);
    char buffer[8] = {};
    size_t count = 0;
    ASSERT_EQ(file.read(buffer, sizeof(buffer), nullptr, &count).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(buffer, count), "23");
    // Origin 2 counts from the end: 4 - 1 = 3.
    ASSERT_EQ(file.seek(-1, 2).getCode(), QDError::eNoError);
    ASSERT_EQ(file.getPosition(position).getCode(), QDError::eNoError);
    EXPECT_EQ(position, 3u);
    // Seeking before the start fails with eIOError.
    EXPECT_EQ(file.seek(-10, 0).getCode(), QDError::eIOError);
    // Growing to 8 fills the new bytes with zeros, as the content read after close shows.
    ASSERT_EQ(file.setSize(8).getCode(), QDError::eNoError);
    ASSERT_EQ(file.close().getCode(), QDError::eNoError);
    EXPECT_EQ(contentOf(tree_.path("f")), std::string("0123\0\0\0\0", 8));

    ASSERT_EQ(QDFile::getFileSize(path("f"), size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(QDFile::getFileSize(path("missing"), size).getCode(), QDError::eNotFound);
    // getSize on a closed handle is refused with a precondition failure.
    EXPECT_EQ(file.getSize(size).getCode(), QDError::ePreconditionFailed);
}

TEST_F(QDFileTest, ExistsRemoveAndRename) {
    tree_.writeFile("a", "A");
    tree_.writeFile("b", "B");
    tree_.makeFolder("dir");
    EXPECT_EQ(QDFile::exists(path("a")).getCode(), QDStatus::eYes);
    // exists answers eYes for a folder as well as a file.
    EXPECT_EQ(QDFile::exists(path("dir")).getCode(), QDStatus::eYes);
    EXPECT_EQ(QDFile::exists(path("missing")).getCode(), QDStatus::eNo);
    EXPECT_EQ(QDFile::exists("").getCode(), QDError::ePreconditionFailed);

    // rename does not overwrite: onto an existing name it gives eExists with an empty text and b
    // keeps its content.
    const QDResult onto = QDFile::rename(path("a"), path("b"));
    EXPECT_EQ(onto.getCode(), QDError::eExists);
    EXPECT_STREQ(onto.getText(), "");
    EXPECT_EQ(contentOf(tree_.path("b")), "B");
    ASSERT_EQ(QDFile::rename(path("a"), path("c")).getCode(), QDError::eNoError);
    EXPECT_EQ(contentOf(tree_.path("c")), "A");
    // A missing source gives eNotFound and an empty target name gives a precondition failure.
    EXPECT_EQ(QDFile::rename(path("missing"), path("d")).getCode(), QDError::eNotFound);
    EXPECT_EQ(QDFile::rename(path("c"), "").getCode(), QDError::ePreconditionFailed);

    // Removing a missing file is reported as eNoAccess, with an empty text.
    const QDResult missing = QDFile::remove(path("missing"));
    EXPECT_EQ(missing.getCode(), QDError::eNoAccess);
    EXPECT_STREQ(missing.getText(), "");
    // A read-only file is not removed: eNoAccess, and it is still there until the flag is cleared.
    ASSERT_EQ(QDFile::setReadOnly(path("b"), true).getCode(), QDError::eNoError);
    EXPECT_EQ(QDFile::remove(path("b")).getCode(), QDError::eNoAccess);
    EXPECT_TRUE(std::filesystem::exists(tree_.path("b")));
    ASSERT_EQ(QDFile::setReadOnly(path("b"), false).getCode(), QDError::eNoError);
    EXPECT_EQ(QDFile::remove(path("b")).getCode(), QDError::eNoError);
    EXPECT_FALSE(std::filesystem::exists(tree_.path("b")));
}

TEST_F(QDFileTest, RenameNeverReplacesAnUnreadableTarget) {
    tree_.writeFile("a", "A");
    tree_.writeFile("secret", "S");
    // Mode 0 keeps the unprivileged user from opening secret, while the folder at 0777 still lets
    // that user rename entries in it.
    ASSERT_EQ(chmod(tree_.path("secret").c_str(), 0), 0);
    ASSERT_EQ(chmod(tree_.root().c_str(), 0777), 0);
    EXPECT_TRUE(runUnprivileged([&] {
        // exists cannot open the target, so only the kernel's refusal keeps it.
        return QDFile::rename(tree_.path("a").c_str(), tree_.path("secret").c_str()).getCode() ==
               QDError::eExists;
    }));
    // Read permission comes back first, so the content check can open the file.
    ASSERT_EQ(chmod(tree_.path("secret").c_str(), 0600), 0);
    EXPECT_EQ(contentOf(tree_.path("secret")), "S");
}

TEST_F(QDFileTest, CopyTakesEveryBlock) {
    std::string content;
    // 3000 pairs make 6000 bytes, the second byte of each pair stepping through all 256 values
    // including NUL.
    for (int i = 0; i < 3000; ++i) {
        content += static_cast<char>('a' + i % 26);
        content += static_cast<char>(i % 256);
    }
    tree_.writeFile("source", content);
    ASSERT_EQ(QDFile::copy(path("source"), path("copy"), true).getCode(), QDError::eNoError);
    EXPECT_EQ(contentOf(tree_.path("copy")), content);
    // With true an existing target is refused with eExists; with false below it is replaced.
    EXPECT_EQ(QDFile::copy(path("source"), path("copy"), true).getCode(), QDError::eExists);
    tree_.writeFile("longer", std::string(9000, 'z'));
    ASSERT_EQ(QDFile::copy(path("source"), path("longer"), false).getCode(), QDError::eNoError);
    // The 9000-byte target ends exactly as the 6000-byte source, so it is emptied before writing,
    // not overwritten in place.
    EXPECT_EQ(contentOf(tree_.path("longer")), content);
    EXPECT_EQ(QDFile::copy(path("missing"), path("x"), false).getCode(), QDError::eNotFound);
    // A missing source leaves no target file behind.
    EXPECT_FALSE(std::filesystem::exists(tree_.path("x")));
    EXPECT_EQ(QDFile::copy("", path("x"), false).getCode(), QDError::ePreconditionFailed);
}

TEST_F(QDFileTest, CopyOntoItselfKeepsTheFile) {
    tree_.writeFile("source", "keep me");
    // alias is a link to source, so the copy would read and write one and the same file.
    tree_.makeLink("alias", tree_.path("source"));
    // Copying onto the same file is refused with eBadParameter before the file is emptied, so its
    // content survives.
    EXPECT_EQ(QDFile::copy(path("source"), path("alias"), false).getCode(), QDError::eBadParameter);
    EXPECT_EQ(contentOf(tree_.path("source")), "keep me");
}

TEST_F(QDFileTest, AttributesAndPermissions) {
    tree_.writeFile("f", "x");
    tree_.makeFolder("d");
    uint32_t attributes = 99;
    ASSERT_EQ(QDFile::getAttributes(path("f"), attributes).getCode(), QDError::eNoError);
    // A plain file reports kAttributeNormal alone, and a folder kAttributeDirectory alone.
    EXPECT_EQ(attributes, QDFile::kAttributeNormal);
    ASSERT_EQ(QDFile::getAttributes(path("d"), attributes).getCode(), QDError::eNoError);
    EXPECT_EQ(attributes, QDFile::kAttributeDirectory);
    EXPECT_EQ(QDFile::isReadOnly(path("f")).getCode(), QDStatus::eNo);

    ASSERT_EQ(QDFile::setAttributes(path("f"), QDFile::kAttributeReadOnly).getCode(), QDError::eNoError);
    // Read-only leaves owner read as the only permission, every other bit cleared.
    EXPECT_EQ(std::filesystem::status(tree_.path("f")).permissions(), std::filesystem::perms::owner_read);
    ASSERT_EQ(QDFile::getAttributes(path("f"), attributes).getCode(), QDError::eNoError);
    EXPECT_EQ(attributes, QDFile::kAttributeReadOnly);
    EXPECT_EQ(QDFile::isReadOnly(path("f")).getCode(), QDStatus::eYes);
    // Normal gives back owner write, to owner read and write only.
    ASSERT_EQ(QDFile::setAttributes(path("f"), QDFile::kAttributeNormal).getCode(), QDError::eNoError);
    EXPECT_EQ(std::filesystem::status(tree_.path("f")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const QDResult missing = QDFile::getAttributes(path("missing"), attributes);
    EXPECT_EQ(missing.getCode(), QDError::eNotFound);
    EXPECT_TRUE(fileContains(missing, "Method \"_wstat()\" returned CRT error [2]"));
    // On failure the attributes output is set to 0, not left at its earlier value.
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(QDFile::setAttributes(path("missing"), 1).getCode(), QDError::eNotFound);
}

TEST_F(QDFileTest, AFolderKeepsItsSearchBits) {
    const struct {
        mode_t before;
        mode_t readOnly;
        mode_t writable;
    } cases[] = {{0755, 0555, 0755}, {0700, 0500, 0700}, {0777, 0555, 0755}, {0500, 0500, 0700}};
    // Read-only clears every write bit and keeps read and search bits; writable adds only owner
    // write, so 0777 comes back as 0755 and 0500 as 0700.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        tree_.makeFolder("d");
        ASSERT_EQ(chmod(tree_.path("d").c_str(), c.before), 0);
        ASSERT_EQ(QDFile::setReadOnly(path("d"), true).getCode(), QDError::eNoError);
        struct stat status {};
        ASSERT_EQ(stat(tree_.path("d").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.readOnly);
        uint32_t attributes = 0;
        ASSERT_EQ(QDFile::getAttributes(path("d"), attributes).getCode(), QDError::eNoError);
        EXPECT_EQ(attributes, QDFile::kAttributeDirectory | QDFile::kAttributeReadOnly);
        ASSERT_EQ(QDFile::setReadOnly(path("d"), false).getCode(), QDError::eNoError);
        ASSERT_EQ(stat(tree_.path("d").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.writable);
        // The folder is removed so the next case starts from a new one with its own mode.
        std::filesystem::remove(tree_.path("d"));
    }
}

TEST_F(QDFileTest, FileTimes) {
    tree_.writeFile("f", "x");
    QDFileTime accessed;
    QDFileTime modified;
    // Both times lie far in the past, so they cannot be taken for the moment the test runs.
    ASSERT_EQ(accessed.setTime(1000000000).getCode(), QDError::eNoError);
    ASSERT_EQ(modified.setTime(1200000000).getCode(), QDError::eNoError);
    ASSERT_EQ(QDFile::setFileTimes(path("f"), &accessed, &modified).getCode(), QDError::eNoError);
    QDFileTime changed;
    QDFileTime readAccess;
    QDFileTime readModification;
    ASSERT_EQ(QDFile::getFileTimes(path("f"), &changed, &readAccess, &readModification).getCode(),
              QDError::eNoError);
    EXPECT_EQ(readAccess.getTime(), 1000000000);
    EXPECT_EQ(readModification.getTime(), 1200000000);
    // The first output is neither of the set times: the test expects it above 1500000000, later
    // than both.
    EXPECT_GT(changed.getTime(), 1500000000);

    QDFileTime later;
    ASSERT_EQ(later.setTime(1300000000).getCode(), QDError::eNoError);
    // A null access time leaves the file's access time as it was.
    ASSERT_EQ(QDFile::setFileTimes(path("f"), nullptr, &later).getCode(), QDError::eNoError);
    ASSERT_EQ(QDFile::getFileTimes(path("f"), nullptr, &readAccess, &readModification).getCode(),
              QDError::eNoError);
    EXPECT_EQ(readAccess.getTime(), 1000000000) << "the time not given stays";
    EXPECT_EQ(readModification.getTime(), 1300000000);
    EXPECT_EQ(QDFile::setFileTimes(path("missing"), nullptr, &later).getCode(), QDError::eNotFound);
}

TEST_F(QDFileTest, FreeSpace) {
    uint64_t bytes = 1;
    // The tree's own folder has some free space.
    ASSERT_EQ(QDFile::getFreeSpace(tree_.root().c_str(), bytes).getCode(), QDError::eNoError);
    EXPECT_GT(bytes, 0u);
    // A missing path gives eNotFound with a text naming statfs, and the byte count is set to 0.
    const QDResult missing = QDFile::getFreeSpace(path("missing"), bytes);
    EXPECT_EQ(missing.getCode(), QDError::eNotFound);
    EXPECT_TRUE(fileContains(missing, "\"statfs()\""));
    EXPECT_EQ(bytes, 0u);
}

TEST_F(QDFileTest, TemporaryFiles) {
    QDString name;
    ASSERT_EQ(QDFile::createTempFile(tree_.root().c_str(), "pre", name).getCode(), QDError::eNoError);
    const std::string created = name.c_str();
    // The name begins with the folder, a separator and the prefix.
    EXPECT_EQ(created.rfind(tree_.path("pre"), 0), 0u);
    // After the prefix come exactly 6 more characters.
    EXPECT_EQ(created.size(), tree_.path("pre").size() + 6);
    // The file is created with owner read and write only.
    EXPECT_EQ(std::filesystem::status(created).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    QDString withSeparator;
    // A separator already ending the folder is not doubled, or the name would not start with the
    // same prefix.
    ASSERT_EQ(QDFile::createTempFile((tree_.root() + "/").c_str(), "pre", withSeparator).getCode(),
              QDError::eNoError);
    EXPECT_EQ(std::string(withSeparator.c_str()).rfind(tree_.path("pre"), 0), 0u);

    QDString unique;
    ASSERT_EQ(QDFile::getTempFileName(tree_.root().c_str(), "tmp", unique).getCode(), QDError::eNoError);
    // getTempFileName only yields a name that no file has; it creates nothing.
    EXPECT_FALSE(std::filesystem::exists(unique.c_str()));
    EXPECT_NE(unique, name);

    // An empty folder gives eBadParameter with an empty text, and a missing folder gives
    // eNotFound.
    const QDResult noFolder = QDFile::createTempFile("", "pre", name);
    EXPECT_EQ(noFolder.getCode(), QDError::eBadParameter);
    EXPECT_STREQ(noFolder.getText(), "");
    EXPECT_EQ(QDFile::createTempFile(path("missing"), "pre", name).getCode(), QDError::eNotFound);
}

TEST_F(QDFileTest, RotatingFileNames) {
    const QDString pattern = path("log%d.txt");
    // Lists, as digits, which of log0.txt to log3.txt exist.
    const auto names = [&] {
        std::string present;
        for (int index = 0; index <= 3; ++index) {
            const std::string file = "log" + std::to_string(index) + ".txt";
            if (std::filesystem::exists(tree_.path(file))) {
                present += std::to_string(index);
            }
        }
        return present;
    };
    QDString name;
    // With 2 the indices run from 0 to 2: names never finds log3, and all three present is too
    // many.
    ASSERT_EQ(QDFile::makeRotatingFileName(pattern, 2, false, name).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(name.c_str()), tree_.path("log0.txt"));

    tree_.writeFile("log0.txt", "");
    tree_.writeFile("log1.txt", "");
    // With log0 and log1 present the free log2 is chosen, and log0, the index after it with wrap
    // around, is removed.
    ASSERT_EQ(QDFile::makeRotatingFileName(pattern, 2, true, name).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(name.c_str()), tree_.path("log2.txt"));
    EXPECT_EQ(names(), "1");
    tree_.writeFile("log2.txt", "");

    // A caller writing one file per call cycles through the indices, always leaving one gap.
    const char* const expectedCycle[][2] = {{"log0.txt", "02"}, {"log1.txt", "01"}, {"log2.txt", "12"}};
    // Each step returns the gap left by the step before and removes the file at the next index, so
    // one index is always missing.
    for (const auto& step : expectedCycle) {
        SCOPED_TRACE(step[0]);
        ASSERT_EQ(QDFile::makeRotatingFileName(pattern, 2, true, name).getCode(), QDError::eNoError);
        EXPECT_EQ(std::string(name.c_str()), tree_.path(step[0]));
        tree_.writeFile(step[0], "");
        EXPECT_EQ(names(), step[1]);
    }

    tree_.writeFile("log0.txt", "");
    QDString untouched("kept");
    // Without rotation all three present gives eTooMany and the output name keeps its old value.
    EXPECT_EQ(QDFile::makeRotatingFileName(pattern, 2, false, untouched).getCode(), QDError::eTooMany);
    EXPECT_STREQ(untouched.c_str(), "kept");
    // With rotation and no gap, log0 is chosen and both log0 and log1 are removed, leaving only
    // log2.
    ASSERT_EQ(QDFile::makeRotatingFileName(pattern, 2, true, name).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(name.c_str()), tree_.path("log0.txt"));
    EXPECT_EQ(names(), "2");

    // A pattern is refused unless it has exactly one plain %d: none, another conversion, two of
    // them, a length modifier and %n all fail.
    for (const char* bad : {"log.txt", "log%s", "log%d%d", "log%ld", "%n%d"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(QDFile::makeRotatingFileName(path(bad), 2, false, name).getCode(), QDError::eBadParameter);
    }
    // %% yields a literal percent sign and %03d pads the index to three digits, so index 0 gives
    // "%000.log".
    ASSERT_EQ(QDFile::makeRotatingFileName(path("%%%03d.log"), 2, false, name).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(name.c_str()), tree_.path("%000.log"));
}

}  // namespace
