#include "endpoint/http/HttpBodyReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "endpoint/http/testing/ScriptedContentStream.h"
#include "endpoint/sdk/api/HostCalls.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::http {
namespace {

using testing::ScriptedContentStream;

std::string bytesOf(const QDMemBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

// What the session layer gets of one answer of the host's stream, asked for at most 4 bytes.
TEST(HttpBodyReader, TurnsEachAnswerOfTheStreamIntoAChunk) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    const struct {
        const char* name;
        ScriptedContentStream::Answer answer;
        QDResultCode code;
        std::string chunk;
        bool occurred;  // the failure names where it occurred
    } cases[] = {
        {"bytes", {2000, "abcd"}, 2000, "abcd", false},
        {"fewer bytes", {2000, "ab"}, 2000, "ab", false},
        {"the end", {2014, ""}, 2014, "", true},
        {"nothing filled ends the body", {2000, ""}, 2014, "", false},
        {"a failure", {2001, "ab"}, 2001, "ab", true},
        {"more bytes than asked for", {2000, "abcd", 9}, 2011, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedContentStream stream({c.answer});
        HttpBodyReader reader(&stream);
        QDMemBlock chunk;
        const QDResult result = reader.getBodyChunk(4, chunk);
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_EQ(bytesOf(chunk), c.chunk);
        EXPECT_EQ(std::string(result.getText()).find("Error occurred") != std::string::npos, c.occurred)
            << result.getText();
        EXPECT_EQ(stream.maxima(), std::vector<size_t>{4});
    }
}

TEST(HttpBodyReader, TellsTheSizeOnlyOfAFixedSizeStream) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    ScriptedContentStream fixed({}, 7);
    ScriptedContentStream open({});
    uint64_t size = 99;
    EXPECT_EQ(HttpBodyReader(&fixed).getTotalSize(size).getCode(), 2000u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(HttpBodyReader(&open).getTotalSize(size).getCode(), 2008u);
    EXPECT_EQ(size, 0u);
}

TEST(HttpBodyReader, RewindsTheStream) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    ScriptedContentStream stream({});
    HttpBodyReader reader(&stream);
    EXPECT_EQ(reader.rewind().getCode(), 2000u);
    stream.answerRewindWith(2018);
    const QDResult refused = reader.rewind();
    EXPECT_EQ(refused.getCode(), 2018u);
    EXPECT_NE(std::string(refused.getText()).find("Error returned"), std::string::npos);
    EXPECT_EQ(stream.rewinds(), 2);
}

// A stream that counts every call of the library's into it.
class WatchedStream : public vantor::http::IHttpContentStream {
public:
    bool hasFixedSize() override { return ++calls > 0; }
    uint64_t totalSize() override {
        ++calls;
        return 4;
    }
    vantor::RCode getDataChunk(size_t, void* data, size_t& filled) override {
        ++calls;
        static_cast<char*>(data)[0] = 'a';
        filled = 1;
        return vantor::kRCodeSuccess;
    }
    vantor::RCode rewind() override {
        ++calls;
        return vantor::kRCodeSuccess;
    }
    int calls = 0;
};

// Once the library's stop has shut the host's door, the stream is called no more: the request that
// read it may have ended, and the host freed it.
TEST(HttpBodyReader, LeavesTheStreamAloneOnceTheLibraryStopped) {
    // Each call sets got to what it handed out: the chunk's size, the stream's size.
    const struct {
        const char* name;
        std::function<QDResult(HttpBodyReader&, uint64_t& got)> call;
    } cases[] = {
        {"a chunk",
         [](HttpBodyReader& reader, uint64_t& got) {
             QDMemBlock chunk;
             const QDResult result = reader.getBodyChunk(4, chunk);
             got = chunk.getSize();
             return result;
         }},
        {"the size", [](HttpBodyReader& reader, uint64_t& got) { return reader.getTotalSize(got); }},
        {"a rewind",
         [](HttpBodyReader& reader, uint64_t& got) {
             got = 0;
             return reader.rewind();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A reader belongs to the run it was made in.
        sdk::api::HostCalls::open();
        WatchedStream stream;
        HttpBodyReader reader(&stream);
        uint64_t got = 99;
        EXPECT_EQ(c.call(reader, got).getCode(), 2000u);
        EXPECT_GT(stream.calls, 0);
        stream.calls = 0;
        sdk::api::HostCalls::close();
        got = 99;
        const QDResult refused = c.call(reader, got);
        EXPECT_EQ(refused.getCode(), 2007u);
        EXPECT_EQ(
            std::string(refused.getText()).rfind("Library stopped before the content stream was read", 0), 0u)
            << refused.getText();
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(stream.calls, 0);
    }
    sdk::api::HostCalls::open();
}

}  // namespace
}  // namespace endpoint::http
