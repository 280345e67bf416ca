#include "sockets/jhttp/JHttpTrailerCollector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Feeds the lines; returns the first failure, or success. complete tells whether the last line
// ended the trailer part.
QDResult feed(JHttpTrailerCollector& collector, const std::vector<std::string>& lines, bool& complete) {
    for (const std::string& line : lines) {
        QDResult result = collector.addLine(line.c_str(), line.size(), complete);
        if (result._isQDResultError()) {
            return result;
        }
    }
    return QDError::eNoError;
}

TEST(JHttpTrailerCollector, CollectsFields) {
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> trailers;
    } cases[] = {
        {{""}, {}},
        {{"X-Check: 1", ""}, {"X-Check: 1"}},
        {{"A:1", "B:   \t two ", "C", "D:", ""}, {"A: 1", "B: two ", "C: ", "D: "}},
        {{"::Name: v", ""}, {"Name: v"}},
        {{"Name : v", ""}, {"Name : v"}},
        {{"A: x", " more", "\tand", "B: y", ""}, {"A: x\r\n more\r\n\tand", "B: y"}},
        {{"A: x:y", ""}, {"A: x:y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        JHttpTrailerCollector collector;
        bool complete = false;
        ASSERT_EQ(QDError::eNoError, feed(collector, c.lines, complete).getCode());
        EXPECT_TRUE(complete);
        EXPECT_EQ(c.trailers, headerTexts(collector.getTrailers()));
    }
}

TEST(JHttpTrailerCollector, FieldIsKeptOnlyAtTheNextLine) {
    JHttpTrailerCollector collector;
    bool complete = true;
    ASSERT_EQ(QDError::eNoError, collector.addLine("A: 1", 4, complete).getCode());
    EXPECT_FALSE(complete);
    EXPECT_THAT(collector.getTrailers(), IsEmpty());
    collector.discardPending();
    ASSERT_EQ(QDError::eNoError, collector.addLine("", 0, complete).getCode());
    EXPECT_TRUE(complete);
    EXPECT_THAT(collector.getTrailers(), IsEmpty());
}

TEST(JHttpTrailerCollector, RefusesMalformedLines) {
    const struct {
        std::vector<std::string> lines;
        const char* text;
        std::vector<std::string> trailers;
    } cases[] = {
        {{" more"}, "Unexpected continuation header at ", {}},
        {{"\vmore"}, "Unexpected continuation header at ", {}},
        {{"A: 1", ":::"}, "Invalid trailer header at ", {"A: 1"}},
        {{":"}, "Invalid trailer header at ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        JHttpTrailerCollector collector;
        bool complete = false;
        const QDResult result = feed(collector, c.lines, complete);
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        EXPECT_EQ(c.trailers, headerTexts(collector.getTrailers()));
    }
}

TEST(JHttpTrailerCollector, CapsNumberAndSize) {
    JHttpTrailerCollector many;
    bool complete = false;
    std::vector<std::string> lines(JHttpTrailerCollector::kMaxFields, "X: 1");
    ASSERT_EQ(QDError::eNoError, feed(many, lines, complete).getCode());
    QDResult result = many.addLine("X: 1", 4, complete);
    EXPECT_EQ(QDError::eTooMany, result.getCode());
    EXPECT_THAT(result.getText(), StartsWith("Too many chunk trailers at "));
    EXPECT_EQ(JHttpTrailerCollector::kMaxFields, many.getTrailers().size());

    // 254-byte lines, as the line reader delivers at most: a field of 253 bytes of name and value,
    // then continuations of 256 bytes each.
    JHttpTrailerCollector big;
    const std::string field = "N:" + std::string(252, 'v');
    const std::string continuation = " " + std::string(253, 'c');
    ASSERT_EQ(QDError::eNoError, big.addLine(field.c_str(), field.size(), complete).getCode());
    size_t bytes = 253;
    while (bytes + continuation.size() + 2 <= JHttpTrailerCollector::kMaxBytes) {
        ASSERT_EQ(QDError::eNoError,
                  big.addLine(continuation.c_str(), continuation.size(), complete).getCode());
        bytes += continuation.size() + 2;
    }
    result = big.addLine(continuation.c_str(), continuation.size(), complete);
    EXPECT_EQ(QDError::eTooMany, result.getCode());
    EXPECT_THAT(result.getText(), StartsWith("Chunk trailers too big at "));
}

}  // namespace
}  // namespace sockets::jhttp
