#include "sockets/jscheduler/JAsyncBufferFileWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"

namespace sockets::jscheduler {
namespace {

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

    platform::testing::FakeTree tree_;
};

TEST_F(JAsyncBufferFileWriterTest, WritesEachPayloadAndConsumesIt) {
    tree_.writeFile("download", "old content that goes");
    {
        JAsyncBufferFileWriter writer;
        ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
        for (const char* payload : {"first,", "second"}) {
            const JAsyncBufferPtr buffer = bufferHolding(payload);
            uint64_t written = 0;
            ASSERT_EQ(writer.write(buffer, &written).getCode(), QDError::eNoError);
            EXPECT_EQ(written, std::strlen(payload));
            EXPECT_EQ(buffer->getDataLength(), 0u);
        }
        // On disk already, not only when the writer goes.
        EXPECT_EQ(contentOf(file()), "first,second");
    }
    EXPECT_EQ(contentOf(file()), "first,second");
}

TEST_F(JAsyncBufferFileWriterTest, ADownloadThatReceivedNothingLeavesNoFile) {
    struct Case {
        const char* name;
        const char* payload;  // written once; null: no write
        bool kept;
    };
    const Case cases[] = {
        {"no write", nullptr, false},
        {"an empty buffer", "", false},
        {"one byte", "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            JAsyncBufferFileWriter writer;
            ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
            if (c.payload != nullptr) {
                uint64_t written = 0;
                ASSERT_EQ(writer.write(bufferHolding(c.payload), &written).getCode(), QDError::eNoError);
            }
            EXPECT_TRUE(std::filesystem::exists(file()));
        }
        EXPECT_EQ(std::filesystem::exists(file()), c.kept);
    }
}

// The file size limit of this process stands in for a full disk: the failure must come from the
// write that met it, not be lost in the close.
TEST_F(JAsyncBufferFileWriterTest, AFailedWriteIsReportedByThatWrite) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    QDResult wrote;
    {
        JAsyncBufferFileWriter writer;
        ASSERT_EQ(writer.open(path()).getCode(), QDError::eNoError);
        uint64_t written = 0;
        wrote = writer.write(bufferHolding(std::string(200, 'z')), &written);
    }

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(wrote.getCode(), QDError::eIOError);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(JAsyncBufferFileWriterTest, AFileThatCannotBeCreatedFailsToOpen) {
    JAsyncBufferFileWriter writer;
    EXPECT_NE(writer.open(QDString(tree_.path("no/such/folder/file").c_str())).getCode(), QDError::eNoError);
}

}  // namespace
}  // namespace sockets::jscheduler
