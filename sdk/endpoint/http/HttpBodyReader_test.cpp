#include "endpoint/http/HttpBodyReader.h"

#include <gtest/gtest.h>

#include <string>

#include "endpoint/http/testing/ScriptedContentStream.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::http {
namespace {

using testing::ScriptedContentStream;

std::string bytesOf(const QDMemBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

// What the session layer gets of one answer of the host's stream, asked for at most 4 bytes.
TEST(HttpBodyReader, TurnsEachAnswerOfTheStreamIntoAChunk) {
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
    ScriptedContentStream fixed({}, 7);
    ScriptedContentStream open({});
    uint64_t size = 99;
    EXPECT_EQ(HttpBodyReader(&fixed).getTotalSize(size).getCode(), 2000u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(HttpBodyReader(&open).getTotalSize(size).getCode(), 2008u);
    EXPECT_EQ(size, 0u);
}

TEST(HttpBodyReader, RewindsTheStream) {
    ScriptedContentStream stream({});
    HttpBodyReader reader(&stream);
    EXPECT_EQ(reader.rewind().getCode(), 2000u);
    stream.answerRewindWith(2018);
    const QDResult refused = reader.rewind();
    EXPECT_EQ(refused.getCode(), 2018u);
    EXPECT_NE(std::string(refused.getText()).find("Error returned"), std::string::npos);
    EXPECT_EQ(stream.rewinds(), 2);
}

}  // namespace
}  // namespace endpoint::http
