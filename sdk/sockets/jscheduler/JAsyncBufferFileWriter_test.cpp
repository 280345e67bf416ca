/*
 * Tests the download file writer against a fake folder tree, with the destination "download" in
 * the tree's root. Each test opens a writer, writes buffers, and then either commits or lets the
 * writer go. It then checks the destination's content and every name left in the root, so a
 * temporary file that stays behind shows up as an extra name. The cases cover an existing
 * destination kept until commit, the mode of a new file, a write that fails under a file-size
 * limit, and destinations that cannot be written.
 */
#include "sockets/jscheduler/JAsyncBufferFileWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"

namespace sockets::jscheduler {
namespace {

// The buffer gets 8 bytes more than the payload, so its capacity is larger than its data length.
// The tests check that a write counts only getDataLength bytes, not the capacity.
JAsyncBufferPtr bufferHolding(const std::string& payload) {
    auto buffer = std::make_shared<JAsyncBuffer>();
    EXPECT_EQ(buffer->allocate(payload.size() + 8).getCode(), QDError::eNoError);
    std::memcpy(buffer->getData(), payload.data(), payload.size());
    buffer->setDataLength(payload.size());
    return buffer;
}

std::string contentOf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

class JAsyncBufferFileWriterTest : public ::testing::Test {
protected:
    std::string file() const { return tree_.path("download"); }
    QDString path() const { return QDString(file().c_str()); }
    // The names in the tree's root, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tree_.path(""))) {
            found.push_back(entry.path().filename().string());
        }
        // Sorted so that results compare equal to literal vectors; a leading '.' sorts before
        // letters.
        std::sort(found.begin(), found.end());
        return found;
    }

    platform::testing::FakeTree tree_;
};

TEST_F(JAsyncBufferFileWriterTest, WritesBesideTheDestinationAndReplacesItOnlyOnCommit) {
    // The old content must outlast every write and be gone only after the commit.
    tree_.writeFile("download", "old content that goes");
    JAsyncBufferFileWriter writer;
    ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
    for (const char* payload : {"first,", "second"}) {
        const JAsyncBufferPtr buffer = bufferHolding(payload);
        uint64_t written = 0;
        ASSERT_EQ(writer.write(buffer, &written).getCode(), QDError::eNoError);
        EXPECT_EQ(written, std::strlen(payload));
        // A successful write consumes the payload it took.
        EXPECT_EQ(buffer->getDataLength(), 0u);
    }
    EXPECT_EQ(contentOf(file()), "old content that goes");
    const std::vector<std::string> during = names();
    // The destination plus one temporary file beside it.
    ASSERT_EQ(during.size(), 2u);
    // On disk already, not only when the writer goes.
    EXPECT_EQ(contentOf(tree_.path(during[0])), "first,second");
    EXPECT_EQ(during[0].rfind(".download.", 0), 0u) << during[0];

    ASSERT_EQ(writer.commit().getCode(), QDError::eNoError);
    EXPECT_EQ(contentOf(file()), "first,second");
    EXPECT_EQ(names(), std::vector<std::string>{"download"});
    // A second commit is refused, since the temporary file is already gone.
    EXPECT_EQ(writer.commit().getCode(), QDError::eBadState);
}

TEST_F(JAsyncBufferFileWriterTest, OnlyACommitChangesTheDestination) {
    struct Case {
        const char* name;
        const char* existing;  // the destination before; null: none
        const char* payload;   // written once; null: no write
        bool committed;
        const char* after;  // the destination after the writer went; null: none
    };
    const Case cases[] = {
        {"nothing written, not committed", nullptr, nullptr, false, nullptr},
        {"written, not committed", nullptr, "x", false, nullptr},
        {"an existing file, written, not committed", "kept", "x", false, "kept"},
        {"nothing written, committed", nullptr, nullptr, true, ""},
        {"an existing file, nothing written, committed", "gone", nullptr, true, ""},
        {"an existing file, written, committed", "gone", "new", true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no destination; remove simply returns false when there is none.
        std::filesystem::remove(file());
        if (c.existing != nullptr) {
            tree_.writeFile("download", c.existing);
        }
        {
            JAsyncBufferFileWriter writer;
            ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
            if (c.payload != nullptr) {
                uint64_t written = 0;
                ASSERT_EQ(writer.write(bufferHolding(c.payload), &written).getCode(), QDError::eNoError);
            }
            if (c.committed) {
                ASSERT_EQ(writer.commit().getCode(), QDError::eNoError);
            }
        }
        EXPECT_EQ(std::filesystem::exists(file()), c.after != nullptr);
        if (c.after != nullptr) {
            EXPECT_EQ(contentOf(file()), c.after);
        }
        // No temporary file is ever left: the root holds the destination or nothing.
        EXPECT_EQ(names().size(), c.after != nullptr ? 1u : 0u);
    }
}

TEST_F(JAsyncBufferFileWriterTest, TheFileGetsTheModeOfANewFile) {
    // Under umask 027, a new file's 0666 becomes 0666 & ~027 = 0640, the mode the writer's file
    // must end up with.
    const mode_t saved = umask(027);
    {
        JAsyncBufferFileWriter writer;
        EXPECT_EQ(writer.open(path()).getCode(), QDError::eNoError);
        EXPECT_EQ(writer.commit().getCode(), QDError::eNoError);
    }
    // Restored only after the writer is gone, so the commit happens under the test umask.
    umask(saved);
    struct stat status {};
    ASSERT_EQ(stat(file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The file size limit of this process stands in for a full disk: the failure must come from the
// write that met it, not be lost in the close.
TEST_F(JAsyncBufferFileWriterTest, AFailedWriteIsReportedByThatWrite) {
    tree_.writeFile("download", "kept");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, exceeding the limit makes the write fail instead of ending the
    // process. The 200-byte payload crosses the 100-byte limit.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    QDResult wrote;
    {
        JAsyncBufferFileWriter writer;
        ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
        uint64_t written = 0;
        // The result is kept past the block so the writer is destroyed, discarding its temporary
        // file, before the checks.
        wrote = writer.write(bufferHolding(std::string(200, 'z')), &written);
    }

    // Restored before contentOf reads files, so the checks run without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(wrote.getCode(), QDError::eIOError);
    EXPECT_EQ(contentOf(file()), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"download"});
}

// Root may write anywhere, so places that no user can write to stand in for unwritable ones.
TEST_F(JAsyncBufferFileWriterTest, ADestinationThatCannotBeWrittenFailsAndLeavesNothing) {
    // A plain file to nest a path under, and a folder occupying the destination's name.
    tree_.writeFile("plain", "a file, not a folder");
    tree_.makeFolder("download");
    {
        JAsyncBufferFileWriter writer;
        EXPECT_NE(writer.open(QDString(tree_.path("no/such/folder/file").c_str())).getCode(),
                  QDError::eNoError);
        JAsyncBufferFileWriter underAFile;
        // A path through a plain file cannot be created, so open fails.
        EXPECT_NE(underAFile.open(QDString(tree_.path("plain/file").c_str())).getCode(), QDError::eNoError);
        JAsyncBufferFileWriter overAFolder;
        // Open succeeds because the temporary file goes beside the folder in the root. Only the
        // rename over a folder fails, at commit, and its text names rename().
        ASSERT_EQ(overAFolder.open(path()).getCode(), QDError::eNoError);
        const QDResult committed = overAFolder.commit();
        EXPECT_NE(committed.getCode(), QDError::eNoError);
        EXPECT_THAT(committed.getText(), ::testing::HasSubstr("rename()"));
    }
    // Both failed opens and the failed commit leave no temporary file behind.
    EXPECT_EQ(names(), (std::vector<std::string>{"download", "plain"}));
    EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace
}  // namespace sockets::jscheduler
