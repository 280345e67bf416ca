/*
 * Tests QDAsciiString by what its public calls return, leave in the string and write to the log:
 * case-blind comparison, pieces and their secure flag, searches, removal, both format forms,
 * number parsing, wide text and conversion to QDString. SetUp attaches a QDLogCapture and TearDown
 * detaches it, so each test sees only its own log lines. Results are checked by code, and some
 * also by the first line of their text through messageOf.
 */
#include "qdrt/strings/QDAsciiString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/strings/QDString.h"

namespace {

constexpr size_t npos = QDAsciiString::npos;

class QDAsciiStringTest : public ::testing::Test {
protected:
    // ASSERT stops the test before its body when the capture cannot attach, so no log check runs
    // against a capture that saw nothing.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    QDLogCapture log;
};

// The first line of a result's text, up to its location.
std::string messageOf(const QDResult& result) {
    const std::string text = result.getText();
    // Keeps the text before the first " in , ", where the location starts: "Bounds check failed in
    // , qdasciistring.cpp:…" gives "Bounds check failed". Text without that marker is kept whole,
    // because find answers std::string::npos and substr then takes everything.
    return text.substr(0, text.find(" in , "));
}

TEST_F(QDAsciiStringTest, CompareNoCase) {
    const QDAsciiString s("Hello");
    EXPECT_EQ(s.compareNoCase("hELLO", npos).getCode(), QDStatus::eEqualTo);
    // The texts first differ at index 3, where 'l' sorts before 'p', so the answer is eLessThan.
    EXPECT_EQ(s.compareNoCase("help", npos).getCode(), QDStatus::eLessThan);
    // With a count of 3 only "HEL" and "Hel" are compared, and they are equal without case.
    EXPECT_EQ(s.compareNoCase("HELP", 3).getCode(), QDStatus::eEqualTo);
    // "Hell" is a prefix of "Hello", so the longer string compares greater.
    EXPECT_EQ(s.compareNoCase("Hell", npos).getCode(), QDStatus::eGreaterThan);
    EXPECT_EQ(s.compareNoCase(nullptr, npos).getCode(), QDError::eNullPointer);
}

TEST_F(QDAsciiStringTest, Pieces) {
    QDAsciiString hello("hello");
    struct Case {
        const char* what;
        QDAsciiString piece;
        const char* text;
    };
    const Case cases[] = {
        {"substr(1, 2)", hello.substr(1, 2), "el"},
        {"substr(1, npos)", hello.substr(1, npos), "ello"},
        {"substr(1, 100)", hello.substr(1, 100), "ello"},
        {"substr(1, npos - 1) does not wrap", hello.substr(1, npos - 1), "ello"},
        {"substr(5, 1)", hello.substr(5, 1), ""},
        {"substr(10, 1)", hello.substr(10, 1), ""},
        {"left(2)", hello.left(2), "he"},
        {"left(9)", hello.left(9), "hello"},
        {"left(0)", hello.left(0), ""},
        {"right(3)", hello.right(3), "llo"},
        {"right(9)", hello.right(9), "hello"},
        {"right(npos)", hello.right(npos), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.piece.c_str(), c.text);
        // The allocation must be exactly the text plus its terminator, so a piece carries no spare
        // room from the source.
        EXPECT_EQ(c.piece.getNumBytesAllocated(), std::strlen(c.text) + 1);
    }

    hello.setSecure(true);
    EXPECT_TRUE(hello.substr(1, 2).isSecure());
    // A start equal to the length gives an empty piece that still takes the flag. Start 10 (below)
    // lies beyond the end and gives a clear flag.
    EXPECT_TRUE(hello.substr(5, 1).isSecure());
    EXPECT_TRUE(hello.right(3).isSecure());
    EXPECT_TRUE(hello.left(3).isSecure());
    EXPECT_FALSE(hello.substr(10, 1).isSecure());
    // left(npos), like left(0), is an empty piece made of nothing, so it does not take the flag.
    EXPECT_FALSE(hello.left(npos).isSecure());
}

TEST_F(QDAsciiStringTest, Searches) {
    const QDAsciiString s("key: value; x");
    const QDAsciiString colon(":");
    // In "key: value; x", 'v' is at index 5, ':' at 3 and ';' at 10. From 11 only " x" is left,
    // and both of its bytes are in "x; ", so the search answers npos.
    EXPECT_EQ(s.find("value", 0), 5u);
    EXPECT_EQ(s.find("value", 6), npos);
    EXPECT_EQ(s.find(colon, 0), 3u);
    EXPECT_EQ(s.findFirstOf(":;", 4), 10u);
    EXPECT_EQ(s.findFirstOf("#", 0), npos);
    EXPECT_EQ(s.findFirstNotOf("key", 0), 3u);
    EXPECT_EQ(s.findFirstNotOf("x; ", 11), npos);
    // Starts below the length and non-null arguments log nothing.
    EXPECT_TRUE(log.messages().empty());

    // Each of the next three calls logs once. The first has a null text, the second a start of 13
    // that equals the length, and the third a start of 0 in an empty string.
    EXPECT_EQ(s.find(nullptr, 0), npos);
    EXPECT_EQ(s.findFirstOf(":", 13), npos);
    EXPECT_EQ(QDAsciiString().findFirstNotOf(":", 0), npos);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    // rfind(prefix, 0) == 0 checks that the message begins with the prefix.
    EXPECT_EQ(messages[0].rfind("NULL pointer in , qdasciistring.cpp:", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("Bounds check failed in , qdasciistring.cpp:", 0), 0u) << messages[1];
    EXPECT_EQ(messages[2].rfind("Bounds check failed in , qdasciistring.cpp:", 0), 0u) << messages[2];
}

TEST_F(QDAsciiStringTest, Remove) {
    struct Case {
        size_t start;
        size_t count;
        const char* text;
    };
    const Case cases[] = {
        {1, 2, "hlo"}, {2, npos, "he"}, {2, 100, "he"}, {0, 5, ""}, {4, 1, "hell"}, {0, 0, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDAsciiString s("hello");
        EXPECT_EQ(s.remove(c.start, c.count).getCode(), QDError::eNoError);
        EXPECT_STREQ(s.c_str(), c.text);
        EXPECT_EQ(s.getNumBytesUsed(), std::strlen(c.text));
        // Both the used byte count and the length must follow the shorter text.
        EXPECT_EQ(s.getLength(), std::strlen(c.text));
    }
    QDAsciiString s("hello");
    // A start equal to the length is refused, and the text stays as it was.
    const QDResult result = s.remove(5, 1);
    EXPECT_EQ(result.getCode(), QDError::eBadIndex);
    EXPECT_EQ(messageOf(result), "Bounds check failed");
    EXPECT_STREQ(s.c_str(), "hello");
}

TEST_F(QDAsciiStringTest, FormatWithAMaximumLengthMakesTheBufferExact) {
    QDAsciiString s;
    // maxLength 5 gives a buffer of 6 bytes. "1234567" is cut to "12345" and reported as
    // eTruncated.
    EXPECT_EQ(s.format(5, "%d", 1234567).getCode(), QDStatus::eTruncated);
    EXPECT_STREQ(s.c_str(), "12345");
    EXPECT_EQ(s.getNumBytesAllocated(), 6u);
    EXPECT_EQ(s.getLength(), 5u);

    EXPECT_EQ(s.format(16, "%x\r\n", 255).getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "ff\r\n");
    EXPECT_EQ(s.getNumBytesAllocated(), 17u);
    // The bytes after "ff\r\n" up to the end of the 17-byte buffer must all be zero.
    for (size_t i = 4; i < 17; ++i) {
        EXPECT_EQ(s.c_str()[i], '\0') << i;
    }

    // All ones keeps the present room: 16 bytes.
    EXPECT_EQ(s.format(npos, "%s", "0123456789abcdefXYZ").getCode(), QDStatus::eTruncated);
    EXPECT_STREQ(s.c_str(), "0123456789abcdef");
    EXPECT_EQ(s.getNumBytesAllocated(), 17u);

    const QDResult noRoom = s.format(0, "%d", 1);
    EXPECT_EQ(noRoom.getCode(), QDError::eSomeError);
    EXPECT_EQ(messageOf(noRoom), "Not enough room");
    // A new empty string has no room to keep, so npos fails there as 0 does.
    EXPECT_EQ(QDAsciiString().format(npos, "%d", 1).getCode(), QDError::eSomeError);
}

TEST_F(QDAsciiStringTest, FormatRefusals) {
    QDAsciiString s("%d");
    EXPECT_EQ(s.format(nullptr).getCode(), QDError::eNullPointer);
    // Both forms refuse a format that lies inside the string's own buffer, and the text stays
    // "%d".
    EXPECT_EQ(s.format(s.c_str(), 1).getCode(), QDError::eBadParameter);
    EXPECT_EQ(s.format(10, s.c_str(), 1).getCode(), QDError::eBadParameter);
    EXPECT_STREQ(s.c_str(), "%d");

    s.lock();
    // While the string is locked, the unbounded form answers eNoMemory and the lock stays.
    EXPECT_EQ(s.format("%d", 1).getCode(), QDError::eNoMemory);
    EXPECT_EQ(s.isLocked(), QDStatus::eYes);
    const QDResult refused = s.format(10, "%d", 1);
    // The bounded form refuses with eNoAccess, and its text carries an extra line naming format().
    EXPECT_EQ(refused.getCode(), QDError::eNoAccess);
    EXPECT_NE(std::string(refused.getText()).find("\n\tUnexpected error in QDAsciiString::format()"),
              std::string::npos);
    EXPECT_STREQ(s.c_str(), "%d");
}

TEST_F(QDAsciiStringTest, FormatGrowsToWhatTheTextNeeds) {
    QDAsciiString s;
    const std::string long200(200, 'x');
    EXPECT_EQ(s.format("%s", long200.c_str()).getCode(), QDError::eNoError);
    EXPECT_EQ(s.c_str(), long200);
    // The buffer grows to exactly what the text needs: 200 bytes plus the terminator.
    EXPECT_EQ(s.getNumBytesAllocated(), 201u);

    const std::string long1000(1000, 'y');
    EXPECT_EQ(s.format("<%s>", long1000.c_str()).getCode(), QDError::eNoError);
    EXPECT_EQ(s.c_str(), "<" + long1000 + ">");

    // The arguments may be this string's own text.
    QDAsciiString own("abc");
    // All three arguments point into the text being replaced, yet each still reads "abc".
    EXPECT_EQ(own.format("%s-%s-%s", own.c_str(), own.c_str(), own.c_str()).getCode(), QDError::eNoError);
    EXPECT_STREQ(own.c_str(), "abc-abc-abc");
    EXPECT_EQ(own.format(5, "%s%s", own.c_str(), own.c_str()).getCode(), QDStatus::eTruncated);
    // own is now "abc-abc-abc". The 22 bytes of "%s%s" are cut to 5, giving "abc-a".
    EXPECT_STREQ(own.c_str(), "abc-a");
}

TEST_F(QDAsciiStringTest, ToInt32AndToUInt32) {
    struct Case {
        const char* text;
        int32_t radix;
        QDResultCode code;
        int32_t value;
    };
    const Case cases[] = {
        {"42", 10, QDError::eNoError, 42},    {" -7x", 10, QDError::eNoError, -7},
        {"ff", 16, QDError::eNoError, 255},   {"4294967297", 10, QDError::eNoError, 1},
        {"x", 10, QDError::eBadFormat, 99},   {"", 10, QDError::eBadFormat, 99},
        {"1", 1, QDError::eBadParameter, 99}, {"1", 37, QDError::eBadParameter, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 99;
        EXPECT_EQ(QDAsciiString(c.text).toInt32(value, c.radix).getCode(), c.code);
        EXPECT_EQ(value, c.value);
        uint32_t unsignedValue = 99;
        EXPECT_EQ(QDAsciiString(c.text).toUInt32(unsignedValue, c.radix).getCode(), c.code);
        // The unsigned result is the bit pattern of the signed expectation, so "-7" must wrap as
        // well.
        EXPECT_EQ(unsignedValue, static_cast<uint32_t>(c.value));
    }

    int32_t value = 0;
    EXPECT_EQ(messageOf(QDAsciiString("1").toInt32(value, 1)), "Radix 1");
    // One-byte text shows as UTF-8 in the message.
    EXPECT_EQ(messageOf(QDAsciiString("\xE9").toInt32(value, 10)), "String \"\xC3\xA9\" not a number");
    QDAsciiString secret("pin");
    secret.setSecure(true);
    uint32_t unsignedValue = 0;
    // A secure string's text is shown as "(secure)" in the message.
    EXPECT_EQ(messageOf(secret.toUInt32(unsignedValue, 10)), "String \"(secure)\" not a number");
}

TEST_F(QDAsciiStringTest, WideText) {
    QDAsciiString s;
    EXPECT_EQ(s.assign(L"A\u20AC\u00E9").getCode(), QDError::eNoError);
    // U+20AC is 256 or more and becomes '?'. U+00E9 becomes the single byte E9, so 3 bytes and a
    // terminator are allocated.
    EXPECT_STREQ(s.c_str(), "A?\xE9");
    EXPECT_EQ(s.getNumBytesAllocated(), 4u);
    EXPECT_EQ(s.assign(static_cast<const wchar_t*>(nullptr)).getCode(), QDError::eNullPointer);

    wchar_t out[4] = {1, 1, 1, 1};
    size_t length = 0;
    EXPECT_EQ(s.toWide(out, 4, &length).getCode(), QDError::eNoError);
    // The length counts the terminator: 3 units plus the 0.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::wstring(out), std::wstring(L"A?\u00E9"));
    EXPECT_EQ(s.toWide(out, 2, &length).getCode(), QDError::eNoError);
    // With only 2 units of room, one character is written and then the terminator.
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::wstring(out), std::wstring(L"A"));

    // A null out only measures: the needed 4 is stored and the code is eNoMemory.
    EXPECT_EQ(s.toWide(nullptr, 0, &length).getCode(), QDError::eNoMemory);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(s.toWide(out, npos, &length).getCode(), QDError::eNoMemory);
    // A measuring call with no length pointer is refused.
    EXPECT_EQ(s.toWide(nullptr, 0, nullptr).getCode(), QDError::eBadParameter);
}

TEST_F(QDAsciiStringTest, ConvertsToQDStringAsOneByteText) {
    QDAsciiString latin("caf\xE9");
    const QDString text(latin);
    // The byte E9 is read as one code point and stored as UTF-8; the secure flag stays clear.
    EXPECT_STREQ(text.c_str(), "caf\xC3\xA9");
    EXPECT_FALSE(text.isSecure());

    latin.setSecure(true);
    EXPECT_TRUE(QDString(latin).isSecure());
    // The flag passes to QDString, and toStdString of a secure string gives "(secure)".
    EXPECT_EQ(latin.toStdString(), "(secure)");
}

}  // namespace
