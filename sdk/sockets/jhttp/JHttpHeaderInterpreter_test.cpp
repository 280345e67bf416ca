/*
 * Tests the header interpreter over lists built by headerList from "name: value" texts. They cover
 * look-ups by name without case, collecting and matching values and comma-list tokens, the
 * Content-Length rules with the text of each failure, and writing the fields in wire form through
 * a memory writer. Each test declares its list before the interpreter that points at it, so the
 * list outlives the interpreter.
 */
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Copies each value into a std::string so that gmock matchers can compare the vector with plain
// literals.
std::vector<std::string> texts(const std::vector<QDString>& values) {
    std::vector<std::string> result;
    for (const QDString& value : values) {
        result.emplace_back(value.c_str());
    }
    return result;
}

TEST(JHttpHeaderInterpreter, LooksUpNamesWithoutCase) {
    const JHttpHeaderList list = headerList({"content-length: 12", "X-A: 1", "x-a: 2", "X-\xC4: 3"});
    const JHttpHeaderInterpreter headers(list);

    // The value starts out non-empty, so the failed look-up below shows that getHeader empties it
    // rather than leaving the earlier "1" in place.
    QDString value("old");
    EXPECT_TRUE(headers.getHeader("Content-Length", value));
    EXPECT_STREQ("12", value.c_str());
    EXPECT_TRUE(headers.getHeader("X-A", value));
    EXPECT_STREQ("1", value.c_str());
    // Only ASCII letters fold; other bytes compare exactly.
    EXPECT_FALSE(headers.getHeader("X-\xE4", value));
    // After a miss the value is emptied, not left at the previous match.
    EXPECT_STREQ("", value.c_str());

    // A search from a given iterator walks duplicates. "x-A" finds the first X-A field, and a
    // search from the entry after it finds "x-a". A search that starts on a match returns that
    // same match, and one past the last match gives the list's end.
    const auto first = headers.findHeader("x-A");
    ASSERT_NE(list.end(), first);
    EXPECT_STREQ("1", first->value.c_str());
    const auto second = headers.findHeader("X-a", std::next(first));
    ASSERT_NE(list.end(), second);
    EXPECT_STREQ("2", second->value.c_str());
    EXPECT_EQ(second, headers.findHeader("X-A", second));
    EXPECT_EQ(list.end(), headers.findHeader("X-A", std::next(second)));
    // "X" matches no field: isNamed compares lengths first, so a name is never matched by its
    // prefix.
    EXPECT_EQ(list.end(), headers.findHeader("X"));
}

TEST(JHttpHeaderInterpreter, CollectsValuesInListOrder) {
    const JHttpHeaderList list = headerList({"Via: a", "Other: x", "VIA: b"});
    const JHttpHeaderInterpreter headers(list);

    // values starts with a stale entry, which getHeaderValues must clear before it appends "a" and
    // "b" in list order.
    std::vector<QDString> values{QDString("stale")};
    EXPECT_TRUE(headers.getHeaderValues("via", values));
    EXPECT_THAT(texts(values), ElementsAre("a", "b"));
    // A name with no field returns false and leaves values empty rather than holding the earlier
    // results.
    EXPECT_FALSE(headers.getHeaderValues("Absent", values));
    EXPECT_TRUE(values.empty());
}

TEST(JHttpHeaderInterpreter, MatchesValuesAndTokens) {
    const JHttpHeaderList list = headerList({"Connection: keep-alive, Upgrade", "Upgrade: WebSocket",
                                             "Connection: close\tTE", "X-List: a,,b , c"});
    const JHttpHeaderInterpreter headers(list);

    struct Case {
        const char* name;
        const char* token;
        bool found;
    };
    // Values are split at every comma, blank and tab, so "keep" and "alive" are not pieces of
    // "keep-alive". Runs of separators such as ",," and " , " are skipped as one, so "b" and "c"
    // are found. A token can be found in a later field of the same name, as "te" is in the second
    // Connection field.
    const Case tokens[] = {
        {"Connection", "upgrade", true}, {"connection", "KEEP-ALIVE", true},
        {"Connection", "te", true},      {"Connection", "close", true},
        {"Connection", "keep", false},   {"Connection", "alive", false},
        {"Connection", "", false},       {"X-List", "b", true},
        {"X-List", "c", true},           {"Upgrade", "websocket", true},
        {"Absent", "x", false},
    };
    for (const Case& c : tokens) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.token);
        EXPECT_EQ(c.found, headers.containsHeaderToken(c.name, c.token));
    }

    // containsHeaderValue compares whole values without case. "CLOSE\tte" matches the field
    // "close\tTE", while "close", only one token of that value, does not. An absent name gives
    // false even for the empty value.
    EXPECT_TRUE(headers.containsHeaderValue("upgrade", "websocket"));
    EXPECT_TRUE(headers.containsHeaderValue("Connection", "CLOSE\tte"));
    EXPECT_FALSE(headers.containsHeaderValue("Connection", "close"));
    EXPECT_FALSE(headers.containsHeaderValue("Absent", ""));
}

TEST(JHttpHeaderInterpreter, ReadsContentLength) {
    struct Case {
        std::vector<std::string> fields;
        QDResultCode code;
        uint64_t length;  // what the call leaves in a length that starts at 77
        const char* text;
    };
    // 2147483647 is the largest accepted value, and 2147483648 already fails as too large. Equal
    // repeats pass, within one field or across fields, and "05" reads as 5. Digits followed by
    // anything, or a leading sign, give the plain-decimal failure. An element with no leading
    // digit, including the empty one after a trailing comma, hands up the number reader's own
    // text. The first bad element stops the walk, so "x" before a valid "5" still fails.
    const Case cases[] = {
        {{"content-length: 12"}, QDError::eNoError, 12, ""},
        {{"Content-Length:   7 \t"}, QDError::eNoError, 7, ""},
        {{"Content-Length: 0"}, QDError::eNoError, 0, ""},
        {{"Content-Length: 007"}, QDError::eNoError, 7, ""},
        {{"Content-Length: 2147483647"}, QDError::eNoError, 2147483647, ""},
        {{"Content-Length: 5", "X: 1", "content-length: 5"}, QDError::eNoError, 5, ""},
        {{"Content-Length: 5, 5,5"}, QDError::eNoError, 5, ""},
        {{"Content-Length: 5", "Content-Length: 5, 05"}, QDError::eNoError, 5, ""},
        {{"X: 1"}, QDError::eNotFound, 77, ""},
        {{"Content-Length: 12abc"}, QDError::eBadFormat, 77, "Content-Length not a plain decimal number"},
        {{"Content-Length: +8"}, QDError::eBadFormat, 77, "Content-Length not a plain decimal number"},
        {{"Content-Length: 1 2"}, QDError::eBadFormat, 77, "Content-Length not a plain decimal number"},
        {{"Content-Length: 5;"}, QDError::eBadFormat, 77, "Content-Length not a plain decimal number"},
        {{"Content-Length: 5", "Content-Length: 6"},
         QDError::eBadFormat,
         77,
         "Conflicting Content-Length values"},
        {{"Content-Length: 5, 6"}, QDError::eBadFormat, 77, "Conflicting Content-Length values"},
        {{"Content-Length: 5,"}, QDError::eBadFormat, 77, "String \"\" not a number"},
        {{"Content-Length: 5", "Content-Length: x"}, QDError::eBadFormat, 77, "String \"x\" not a number"},
        {{"Content-Length: -1"}, QDError::eBadFormat, 77, "Negative Content-Length"},
        {{"Content-Length: x"}, QDError::eBadFormat, 77, "String \"x\" not a number"},
        {{"Content-Length: "}, QDError::eBadFormat, 77, "String \"\" not a number"},
        {{"Content-Length: 2147483648"}, QDError::eBadFormat, 77, "Content-Length too large"},
        {{"Content-Length: 4294967301"}, QDError::eBadFormat, 77, "Content-Length too large"},
        {{"Content-Length: 99999999999"}, QDError::eBadFormat, 77, "Content-Length too large"},
        {{"Content-Length: 99999999999999999999999"}, QDError::eBadFormat, 77, "Content-Length too large"},
        {{"Content-Length: x", "Content-Length: 5"}, QDError::eBadFormat, 77, "not a number"},
    };
    // Each case gets a fresh list and interpreter, and the first field names the case in any
    // failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.front());
        const JHttpHeaderList list = headerList(c.fields);
        uint64_t length = 77;
        const QDResult result = JHttpHeaderInterpreter(list).getContentLength(length);
        EXPECT_EQ(c.code, result.getCode());
        EXPECT_EQ(c.length, length);
        EXPECT_THAT(result.getText(), HasSubstr(c.text));
    }
}

// The reader's failure passes up through QD_RETURN_IF_ERROR, which appends an "Error returned at"
// line. The text therefore begins with the reader's own words about "abc".
TEST(JHttpHeaderInterpreter, PassesNumberFailureUp) {
    const JHttpHeaderList list = headerList({"Content-Length: abc"});
    uint64_t length = 0;
    const QDResult result = JHttpHeaderInterpreter(list).getContentLength(length);
    EXPECT_THAT(result.getText(), StartsWith("String \"abc\" not a number in "));
    EXPECT_THAT(result.getText(), HasSubstr("\n\tError returned at "));
}

// Fields are written in list order with their own name spelling; duplicates are not merged, and an
// empty value still gets ": " and CR LF.
TEST(JHttpHeaderInterpreter, WritesFieldsInWireForm) {
    const JHttpHeaderList list = headerList({"Host: example", "X-Empty: ", "host: again"});
    QDMemBlock block;
    QDMemWriter writer(block);
    ASSERT_EQ(QDError::eNoError, JHttpHeaderInterpreter(list).writeHeaders(writer).getCode());
    EXPECT_EQ("Host: example\r\nX-Empty: \r\nhost: again\r\n",
              std::string(reinterpret_cast<const char*>(block.getData()), block.getSize()));

    // An empty list has a wire size of 0, so writeHeaders returns before it asks the writer for
    // room, and the block stays empty.
    const JHttpHeaderList empty;
    QDMemBlock nothing;
    QDMemWriter emptyWriter(nothing);
    EXPECT_EQ(QDError::eNoError, JHttpHeaderInterpreter(empty).writeHeaders(emptyWriter).getCode());
    EXPECT_EQ(0u, nothing.getSize());
}

// This writer cannot make room for the 15 bytes of "Host: example" CR LF. writeHeaders returns its
// eEnd with the "Error returned" trace added and writes nothing.
TEST(JHttpHeaderInterpreter, HandsUpWriteFailure) {
    const JHttpHeaderList list = headerList({"Host: example"});
    QDMemBlock block;
    QDMemWriter writer(block, 0, 8);
    const QDResult result = JHttpHeaderInterpreter(list).writeHeaders(writer);
    EXPECT_EQ(QDError::eEnd, result.getCode());
    EXPECT_THAT(result.getText(), HasSubstr("Error returned"));
}

}  // namespace
}  // namespace sockets::jhttp
