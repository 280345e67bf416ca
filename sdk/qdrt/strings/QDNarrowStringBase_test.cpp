/*
 * Tests the narrow string base through its two subclasses, QDAsciiString and QDUTF8String, since
 * the base cannot be built on its own. Each TEST_F attaches a log capture first, so messages
 * logged by operations that return nothing can be checked through logged() or log.messages().
 * expectState checks text, byte count, character count and allocation together, which pins the
 * rule that the buffer holds exactly the text plus its terminator. Operations that return a
 * QDResult are checked by code and, through narrowMessageOf, by the first line of their text.
 */
#include "qdrt/strings/QDNarrowStringBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/strings/QDAsciiString.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

namespace {

// a, e-acute, U+1F600: 7 bytes, 4 UTF-16 units.
const char kMixedWidths[] = "a\xC3\xA9\xF0\x9F\x98\x80";

class QDNarrowStringBaseTest : public ::testing::Test {
protected:
    // ASSERT_TRUE ends the test here when the capture cannot attach, so no test runs without its
    // log.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // True when one logged message begins with text.
    bool logged(const std::string& text) const {
        for (const std::string& message : log.messages()) {
            // rfind with a start of 0 can only match at position 0, so this is a prefix test:
            // "abc".rfind("ab", 0) is 0, while "xab".rfind("ab", 0) is npos.
            if (message.rfind(text, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    QDLogCapture log;
};

// After construction, allocated is bytes plus one: "abc" gives 3 bytes and 4 allocated, and the
// empty string reports 1 for its inline byte.
void expectState(const QDNarrowStringBase& s, const char* text, uint64_t bytes, uint64_t chars,
                 uint64_t allocated) {
    EXPECT_STREQ(s.c_str(), text);
    EXPECT_EQ(s.getNumBytesUsed(), bytes);
    EXPECT_EQ(s.getLength(), chars);
    EXPECT_EQ(s.getNumBytesAllocated(), allocated);
}

// The first line of a result's text, up to its location.
std::string narrowMessageOf(const QDResult& result) {
    const std::string text = result.getText();
    // The failure texts put " in , " in front of their location, as the logged messages show. When
    // it is absent, find gives npos and substr keeps the whole text; "QDNarrowStringBase was
    // already locked in , qdnarrowstringbase.cpp:..." becomes "QDNarrowStringBase was already
    // locked".
    return text.substr(0, text.find(" in , "));
}

TEST_F(QDNarrowStringBaseTest, ConstructionTakesExactlyWhatTheLimitsAllow) {
    {
        SCOPED_TRACE("ascii, no limit");
        expectState(QDAsciiString("abc"), "abc", 3, 3, 4);
    }
    {
        SCOPED_TRACE("ascii, 2 bytes");
        expectState(QDAsciiString("abc", 2), "ab", 2, 2, 3);
    }
    {
        SCOPED_TRACE("utf-8, no limit");
        expectState(QDUTF8String(kMixedWidths), kMixedWidths, 7, 4, 8);
    }
    {
        SCOPED_TRACE("utf-8, 2 characters");
        expectState(QDUTF8String(kMixedWidths, 2, -1), "a\xC3\xA9", 3, 2, 4);
    }
    {
        SCOPED_TRACE("utf-8, 2 bytes never split e-acute");
        // A 2-byte limit ends inside the two bytes of e-acute, so measure stops after "a": 1 byte,
        // 1 character, 2 allocated.
        expectState(QDUTF8String(kMixedWidths, -1, 2), "a", 1, 1, 2);
    }
    {
        SCOPED_TRACE("utf-8, 3 characters: U+1F600 counts 1 against the limit");
        // All 7 bytes are taken, yet getLength reports 4, because the stored count is in UTF-16
        // units.
        expectState(QDUTF8String(kMixedWidths, 3, -1), kMixedWidths, 7, 4, 8);
    }
    {
        SCOPED_TRACE("empty text allocates nothing");
        expectState(QDUTF8String(""), "", 0, 0, 1);
    }
    {
        SCOPED_TRACE("standard string stops at its first NUL");
        // The std::string holds 5 bytes, but only the 2 in front of its NUL are taken.
        expectState(QDAsciiString(std::string("ab\0cd", 5)), "ab", 2, 2, 3);
    }
}

// Both constructors go through _constructorImpl(char*, int32, int32), so each logs exactly this
// one message.
TEST_F(QDNarrowStringBaseTest, NullTextIsLoggedAndGivesTheEmptyString) {
    expectState(QDAsciiString(nullptr), "", 0, 0, 1);
    expectState(QDUTF8String(nullptr, -1, -1), "", 0, 0, 1);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages) {
        EXPECT_EQ(message,
                  "NULL pointer passed to QDNarrowStringBase::_constructorImpl(char*, int32, int32)");
    }
}

TEST_F(QDNarrowStringBaseTest, RepeatedCharacter) {
    expectState(QDAsciiString('x', 3), "xxx", 3, 3, 4);
    expectState(QDAsciiString('\0', 3), "", 0, 0, 1);
    // The test expects each copy of this wide character to become '?' in an ASCII string, while
    // 0xE9 below stays the single byte 0xE9.
    expectState(QDAsciiString(L'\u20AC', 3), "???", 3, 3, 4);
    expectState(QDAsciiString(static_cast<wchar_t>(0xE9), 1), "\xE9", 1, 1, 2);
    // The UTF-8 string takes the char 0xE9 as it is: 2 bytes and 2 characters.
    expectState(QDUTF8String('\xE9', 2), "\xE9\xE9", 2, 2, 3);
    EXPECT_TRUE(log.messages().empty());

    expectState(QDAsciiString('x', -1), "", 0, 0, 1);
    ASSERT_EQ(log.messages().size(), 1u);
    const std::string message = log.messages()[0];
    EXPECT_NE(message.find("(2005) \"QDError::eBadParameter\"\n\tCount < 0 in , qdnarrowstringbase.cpp:"),
              std::string::npos)
        << message;
}

TEST_F(QDNarrowStringBaseTest, NumbersAndRealNumbers) {
    struct Case {
        QDAsciiString text;
        const char* expected;
    };
    // A radix other than 10 prints the bit pattern as unsigned: int32 -1 is 32 one bits, so 8 hex
    // digits; int64 -1 gives 16. INT64_MIN in decimal shows the most negative value keeps its
    // sign, and 35 in radix 36 is the last digit, 'z'.
    const Case cases[] = {
        {QDAsciiString(int32_t{-1}, 16u), "ffffffff"},
        {QDAsciiString(int32_t{-1}, 10u), "-1"},
        {QDAsciiString(uint32_t{255}, 2u), "11111111"},
        {QDAsciiString(int64_t{-1}, 16u), "ffffffffffffffff"},
        {QDAsciiString(int64_t{INT64_MIN}, 10u), "-9223372036854775808"},
        {QDAsciiString(uint64_t{35}, 36u), "z"},
        {QDAsciiString(int32_t{17}, 0.1), "0.10000000000000001"},
        {QDAsciiString(int32_t{3}, 2.0 / 3), "0.667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(c.text.c_str(), c.expected);
        // Every number's buffer is exact: "-1" is 2 bytes and 3 allocated.
        EXPECT_EQ(c.text.getNumBytesAllocated(), std::strlen(c.expected) + 1);
    }
    // At most 30 characters, whatever the precision.
    EXPECT_EQ(QDUTF8String(int32_t{100}, 1.0 / 3).getNumBytesUsed(), 30u);
    // Radix 37 lies outside 2 to 36, so the requirement fails: it throws QDRequireException and
    // logs "Assertion failure at ".
    EXPECT_THROW(QDUTF8String(int32_t{5}, 37u), QDRequireException);
    EXPECT_TRUE(logged("Assertion failure at "));
}

TEST_F(QDNarrowStringBaseTest, WritableBufferLocksTheString) {
    QDUTF8String s("old");
    // "old" has 4 bytes allocated; asking for 8 grows the buffer to exactly 8 and keeps the text.
    char* buffer = s.getWritableBuffer(8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(s.isLocked(), QDStatus::eYes);
    EXPECT_EQ(s.getNumBytesAllocated(), 8u);
    EXPECT_STREQ(buffer, "old");

    EXPECT_EQ(s.getWritableBuffer(8), nullptr);
    EXPECT_TRUE(logged("QDNarrowStringBase was already locked in , qdnarrowstringbase.cpp:"));

    struct Refusal {
        const char* what;
        QDResult result;
        const char* text;
    };
    // The refusals made through the base name QDNarrowStringBase, while the subclass's
    // setNumBytesAllocated and wide assign name QDUTF8String.
    const Refusal refusals[] = {
        {"_assign", s._assign("x", QDNarrowStringBase::npos, QDNarrowStringBase::npos),
         "QDNarrowStringBase was already locked"},
        {"_append", s._append("x", QDNarrowStringBase::npos, QDNarrowStringBase::npos),
         "QDNarrowStringBase was already locked"},
        {"_prepend", s._prepend("x", QDNarrowStringBase::npos, QDNarrowStringBase::npos),
         "QDNarrowStringBase was already locked"},
        {"setNumBytesAllocated", s.setNumBytesAllocated(20, '\0'), "QDUTF8String was already locked"},
        {"assign wide", s.assign(L"x"), "QDUTF8String was already locked"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(refusal.result.getCode(), QDError::eNoAccess);
        EXPECT_EQ(narrowMessageOf(refusal.result), refusal.text);
    }
    // None of the refused calls moved the buffer handed out above.
    EXPECT_EQ(buffer, s.c_str());

    // The 5 text bytes plus the literal's own NUL: 6 bytes, with the terminator at index 5, which
    // the length 5 below must index.
    std::memcpy(buffer, "\xC3\xA9t\xC3\xA9", 6);
    s.releaseWritableBuffer(5);
    EXPECT_EQ(s.isLocked(), QDStatus::eNo);
    // e-acute, t, e-acute: 5 bytes, 3 characters, and the allocation stays at 8.
    expectState(s, "\xC3\xA9t\xC3\xA9", 5, 3, 8);
    // After release the lock is gone, so changing operations work again.
    EXPECT_EQ(s._append("!", QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
}

TEST_F(QDNarrowStringBaseTest, ReleaseWithAllOnesMeasuresUpToTheFirstNul) {
    QDAsciiString s;
    char* buffer = s.getWritableBuffer(4);
    // With no NUL at all, npos forces byte 3, the buffer's last, to NUL, leaving "abc".
    std::memcpy(buffer, "abcd", 4);  // no terminator at all
    s.releaseWritableBuffer(QDNarrowStringBase::npos);
    expectState(s, "abc", 3, 3, 4);

    buffer = s.getWritableBuffer(4);
    std::memcpy(buffer, "a\0cd", 4);
    s.releaseWritableBuffer(QDNarrowStringBase::npos);
    // The first NUL, at index 1, ends the text; the buffer keeps its 4 bytes because 4 were
    // already allocated.
    expectState(s, "a", 1, 1, 4);
}

TEST_F(QDNarrowStringBaseTest, ReleaseOfALengthOutsideTheBufferIsAFailedRequirement) {
    QDAsciiString s;
    char* buffer = s.getWritableBuffer(4);
    std::memcpy(buffer, "abcd", 4);
    // 4 is not below the buffer's size of 4, and index 2 holds 'c', not the caller's NUL; both
    // throw.
    EXPECT_THROW(s.releaseWritableBuffer(4), QDRequireException);
    EXPECT_THROW(s.releaseWritableBuffer(2), QDRequireException);  // no terminator there
    EXPECT_TRUE(logged("Assertion failure at , qdnarrowstringbase.cpp:"));
    buffer[3] = '\0';
    s.releaseWritableBuffer(3);
    expectState(s, "abc", 3, 3, 4);
}

// A size leaves size minus 1 bytes for text before the cut; where that cut splits a character, the
// buffer grows to keep it whole.
TEST_F(QDNarrowStringBaseTest, SetNumBytesAllocatedMakesTheBufferExactAndKeepsWholeCharacters) {
    struct Case {
        const char* what;
        QDNarrowStringBase* string;
        size_t size;
        const char* text;
        uint64_t chars;
        uint64_t allocated;
    };
    QDUTF8String ae("a\xC3\xA9");
    QDUTF8String ae2("a\xC3\xA9");
    QDUTF8String emoji("a\xF0\x9F\x98\x80z");
    QDUTF8String stray("\xC3\xA9\xA9z");
    QDAsciiString hello("hello");
    QDAsciiString grow("ab");
    QDAsciiString gone("ab");
    // For "a\xC3\xA9", size 3 leaves 2 text bytes, ending inside e-acute, so the buffer grows to
    // 4. For the emoji, 2 text bytes end inside the 4-byte U+1F600, so it grows to 1 + 4 + 1 = 6.
    // After the stray continuation byte the expected result keeps it too: 3 bytes, 2 characters, 4
    // allocated.
    const Case cases[] = {
        {"3 keeps e-acute whole", &ae, 3, "a\xC3\xA9", 2, 4},
        {"2 keeps a", &ae2, 2, "a", 1, 2},
        {"3 keeps U+1F600 whole", &emoji, 3, "a\xF0\x9F\x98\x80", 3, 6},
        {"a cut after a stray continuation byte", &stray, 3, "\xC3\xA9\xA9", 2, 4},
        {"ascii cuts anywhere", &hello, 3, "he", 2, 3},
        {"growing keeps the text", &grow, 10, "ab", 2, 10},
        {"1 releases the buffer", &gone, 1, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.string->setNumBytesAllocated(c.size, '\0').getCode(), QDError::eNoError);
        EXPECT_STREQ(c.string->c_str(), c.text);
        EXPECT_EQ(c.string->getNumBytesUsed(), std::strlen(c.text));
        EXPECT_EQ(c.string->getLength(), c.chars);
        EXPECT_EQ(c.string->getNumBytesAllocated(), c.allocated);
    }

    // npos is refused with 2005 "Negative length", and hello keeps the "he" it was cut to above.
    const QDResult result = hello.setNumBytesAllocated(QDNarrowStringBase::npos, '\0');
    EXPECT_EQ(result.getCode(), QDError::eBadParameter);
    EXPECT_EQ(narrowMessageOf(result), "Negative length");
    EXPECT_STREQ(hello.c_str(), "he");
}

TEST_F(QDNarrowStringBaseTest, AssignAppendPrependTakeExactlyWhatTheyNeed) {
    QDUTF8String s("b");
    EXPECT_EQ(s._append("cd", QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
    expectState(s, "bcd", 3, 3, 4);
    EXPECT_EQ(s._prepend("\xC3\xA9z", QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
    // The 3 prepended bytes give 6 bytes and 5 characters, with exactly 7 allocated.
    expectState(s, "\xC3\xA9zbcd", 6, 5, 7);
    // A 2-character limit takes "a" and e-acute, 3 bytes: 9 bytes, 7 characters, 10 allocated.
    EXPECT_EQ(s._append(kMixedWidths, 2, QDNarrowStringBase::npos).getCode(), QDError::eNoError);
    expectState(s, "\xC3\xA9zbcda\xC3\xA9", 9, 7, 10);
    // Shorter text reuses the buffer.
    EXPECT_EQ(s._assign("xyz", QDNarrowStringBase::npos, 2).getCode(), QDError::eNoError);
    expectState(s, "xy", 2, 2, 10);
    EXPECT_EQ(s._prepend("w", QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
    expectState(s, "wxy", 3, 3, 10);

    // A null text gives 2002 and the string's own start gives 2005; neither refusal changes "wxy".
    EXPECT_EQ(s._assign(nullptr, QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNullPointer);
    EXPECT_EQ(s._assign(s.c_str(), QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eBadParameter);
    EXPECT_STREQ(s.c_str(), "wxy");
}

TEST_F(QDNarrowStringBaseTest, PiecesOfItsOwnTextAreCopiedFirst) {
    // "hello world" is 11 bytes with 12 allocated, so appending 5 more needs a new buffer of 17.
    QDAsciiString s("hello world");
    // Each grows the buffer, which releases the old one while the piece still points into it.
    EXPECT_EQ(s._append(s.c_str() + 6, QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
    expectState(s, "hello worldworld", 16, 16, 17);
    // Offset 11 is the appended "world"; the 3-byte limit takes "wor".
    EXPECT_EQ(s._prepend(s.c_str() + 11, QDNarrowStringBase::npos, 3).getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "worhello worldworld");
    // In "worhello worldworld", index 9 is the 'w' of the first "world", so the text left is
    // "worldworld".
    EXPECT_EQ(s._assign(s.c_str() + 9, QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
              QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "worldworld");
}

TEST_F(QDNarrowStringBaseTest, AssignAndAppendCarryTheSecureFlag) {
    QDAsciiString secret("token");
    secret.setSecure(true);

    // The copy takes the secure flag, and toStdString then gives "(secure)" in place of the text,
    // as the test expects.
    QDAsciiString copy(secret);
    EXPECT_TRUE(copy.isSecure());
    EXPECT_EQ(copy.toStdString(), "(secure)");

    QDUTF8String plain("x");
    plain.assign(secret);
    EXPECT_TRUE(plain.isSecure());
    EXPECT_STREQ(plain.c_str(), "token");

    QDAsciiString appended("a");
    appended.append(secret);
    EXPECT_TRUE(appended.isSecure());
    EXPECT_STREQ(appended.c_str(), "atoken");
    // Appending plain text leaves the flag set; only appending a secure string sets it.
    appended.append("more");
    EXPECT_TRUE(appended.isSecure());

    QDAsciiString assigned;
    assigned = secret;
    EXPECT_TRUE(assigned.isSecure());
    // Assigning a plain string clears the flag that copy assignment from secret had set.
    assigned = QDAsciiString("open");
    EXPECT_FALSE(assigned.isSecure());

    QDAsciiString fromStd("s");
    fromStd.setSecure(true);
    // Assigning a std::string clears the flag too, so toStdString shows the text again.
    fromStd = std::string("o");
    EXPECT_FALSE(fromStd.isSecure());
    EXPECT_EQ(fromStd.toStdString(), "o");

    QDAsciiString nullText("x");
    nullText.assign(static_cast<const char*>(nullptr));
    EXPECT_STREQ(nullText.c_str(), "(null)");
}

TEST_F(QDNarrowStringBaseTest, DroppingTheSecureFlagWipesWhatIsLeftBehindTheText) {
    QDAsciiString s("secretvalue");
    s.setSecure(true);
    // The flag drops with this assignment, so takeSecureFlag must wipe the old bytes that lie
    // behind "ab".
    s = std::string("ab");
    const char* buffer = s.c_str();
    EXPECT_STREQ(buffer, "ab");
    // Every byte from the terminator to the end of the allocation must be NUL, so nothing of
    // "secretvalue" is left.
    for (size_t i = 2; i < s.getNumBytesAllocated(); ++i) {
        EXPECT_EQ(buffer[i], '\0') << i;
    }
}

TEST_F(QDNarrowStringBaseTest, AssignFromQDStringTakesItsFlag) {
    QDString secret("p\xC3\xA9");
    secret.setSecure(true);
    QDUTF8String s;
    EXPECT_EQ(s.assign(secret).getCode(), QDError::eNoError);
    // p and e-acute: 3 bytes and 2 characters, with 4 allocated; the secure flag comes from the
    // QDString.
    expectState(s, "p\xC3\xA9", 3, 2, 4);
    EXPECT_TRUE(s.isSecure());
    EXPECT_EQ(s.assign(QDString("open")).getCode(), QDError::eNoError);
    EXPECT_FALSE(s.isSecure());

    s.lock();
    const QDResult refused = s.assign(QDString("x"));
    EXPECT_EQ(refused.getCode(), QDError::eNoAccess);
    // The refusal through the QDString overload carries an "Error returned at" location line in
    // its text.
    EXPECT_NE(std::string(refused.getText()).find("\n\tError returned at , "), std::string::npos);
}

TEST_F(QDNarrowStringBaseTest, CompareCountsTheTerminator) {
    struct Case {
        const char* string;
        const char* text;
        size_t numChars;
        size_t numBytes;
        QDResultCode expected;
    };
    // With the terminator counted, "abcd" against "abc" compares 'd' with NUL, so greater. A limit
    // of 2 bytes or 2 characters does not reach the end of "abc", so no terminator is counted and
    // only "ab" is compared, which equals the start of "abd".
    const Case cases[] = {
        {"abcd", "abc", QDNarrowStringBase::npos, QDNarrowStringBase::npos, QDStatus::eGreaterThan},
        {"abc", "abcd", QDNarrowStringBase::npos, QDNarrowStringBase::npos, QDStatus::eLessThan},
        {"abc", "abc", QDNarrowStringBase::npos, QDNarrowStringBase::npos, QDStatus::eEqualTo},
        {"abc", "abd", QDNarrowStringBase::npos, QDNarrowStringBase::npos, QDStatus::eLessThan},
        {"abd", "abc", QDNarrowStringBase::npos, 2, QDStatus::eEqualTo},
        {"abd", "abc", 2, QDNarrowStringBase::npos, QDStatus::eEqualTo},
        {"", "", QDNarrowStringBase::npos, QDNarrowStringBase::npos, QDStatus::eEqualTo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.string) + " / " + c.text);
        EXPECT_EQ(QDUTF8String(c.string).compare(c.text, c.numChars, c.numBytes).getCode(), c.expected);
        EXPECT_EQ(QDAsciiString(c.string).compare(c.text, c.numChars, c.numBytes).getCode(), c.expected);
    }
    EXPECT_EQ(
        QDAsciiString("a").compare(nullptr, QDNarrowStringBase::npos, QDNarrowStringBase::npos).getCode(),
        QDError::eNullPointer);
}

TEST_F(QDNarrowStringBaseTest, StartsWithAndEndsWith) {
    const QDAsciiString s("hello");
    struct Case {
        const char* text;
        QDResultCode starts;
        QDResultCode ends;
    };
    const Case cases[] = {
        {"", QDStatus::eYes, QDStatus::eYes},     {"he", QDStatus::eYes, QDStatus::eNo},
        {"lo", QDStatus::eNo, QDStatus::eYes},    {"hello", QDStatus::eYes, QDStatus::eYes},
        {"hello!", QDStatus::eNo, QDStatus::eNo}, {nullptr, QDError::eNullPointer, QDError::eNullPointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(s.startsWith(c.text), c.starts);
        EXPECT_EQ(s.endsWith(c.text), c.ends);
    }
}

TEST_F(QDNarrowStringBaseTest, CaseMappingAndEmptying) {
    QDAsciiString s("MiXeD 1");
    s.toUpper();
    // toupper leaves digits and spaces as they are.
    EXPECT_STREQ(s.c_str(), "MIXED 1");
    s.toLower();
    EXPECT_STREQ(s.c_str(), "mixed 1");
    EXPECT_EQ(s.isEmpty(), QDStatus::eNo);

    s.setSecure(true);
    // "MiXeD 1" took 8 bytes; setEmpty keeps them all, returns the same pointer and, being secure,
    // zeroes every byte.
    EXPECT_EQ(s.setEmpty(), s.c_str());
    EXPECT_EQ(s.isEmpty(), QDStatus::eYes);
    EXPECT_EQ(s.getNumBytesAllocated(), 8u);
    for (size_t i = 0; i < s.getNumBytesAllocated(); ++i) {
        EXPECT_EQ(s.c_str()[i], '\0') << i;
    }
}

TEST_F(QDNarrowStringBaseTest, MovingTakesTheBuffer) {
    QDUTF8String source(kMixedWidths);
    source.setSecure(true);
    const char* buffer = source.c_str();
    QDUTF8String moved(std::move(source));
    // The moved-to string holds the very same buffer, with its flag and counts.
    EXPECT_EQ(moved.c_str(), buffer);
    EXPECT_TRUE(moved.isSecure());
    expectState(moved, kMixedWidths, 7, 4, 8);
    expectState(source, "", 0, 0, 1);  // NOLINT(bugprone-use-after-move): moved-from state is defined

    std::vector<QDAsciiString> strings;
    // The vector relocates its elements several times as it grows; each text must come through
    // intact.
    for (int i = 0; i < 10; ++i) {
        strings.emplace_back(int32_t{i}, 10u);
    }
    EXPECT_STREQ(strings[9].c_str(), "9");
}

}  // namespace
