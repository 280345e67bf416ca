#include "qdrt/strings/QDUTF8String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qdrt/strings/QDString.h"

namespace {

// a, e-acute, U+1F600 as UTF-8 and as UTF-16 units.
const char kMixed[] = "a\xC3\xA9\xF0\x9F\x98\x80";
const wchar_t kMixedWide[] = {0x61, 0xE9, 0xD83D, 0xDE00, 0};

TEST(QDUTF8String, CountsCharactersAsUtf16Units) {
    struct Case {
        const char* text;
        uint64_t chars;
    };
    const Case cases[] = {
        {kMixed, 4},              // U+1F600 counts 2
        {"\xF0\x9F\x98\x80", 2},  // on its own
        {"\xC3", 1},              // cut short: one U+FFFD
        {"\x80\x80\x41", 2},      // a stray run is one U+FFFD, then A
        {"\xC0\x80", 1},          // overlong: one U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QDUTF8String(c.text).getLength(), c.chars);
    }
}

TEST(QDUTF8String, ByteLimitIsNeverReadBeyond) {
    struct Case {
        const char* bytes;
        int32_t numBytes;
        const char* text;
    };
    const Case cases[] = {
        {"a\xC3\xA9", 3, "a\xC3\xA9"},  // a character that ends at the limit is taken
        {"a\xC3\xA9", 2, "a"},          // one the limit cuts is not
        {"a\xF0\x9F\x98", 4, "a"},
        {"\x80z", 2, "\x80z"},  // a stray continuation byte is a character of its own
        {"a\x80", 2, "a"},      // but one at the limit may run on beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exactly numBytes bytes with no terminator behind them, so that a read beyond shows.
        const auto bytes = std::make_unique<char[]>(static_cast<size_t>(c.numBytes));
        std::memcpy(bytes.get(), c.bytes, static_cast<size_t>(c.numBytes));
        EXPECT_STREQ(QDUTF8String(bytes.get(), -1, c.numBytes).c_str(), c.text);
    }
}

TEST(QDUTF8String, CopiesKeepATextThatEndsInACutSequence) {
    // The terminator behind a string's text is there to read: a sequence it cuts short is one
    // U+FFFD character of the text, not the start of one that goes on.
    const char cut[] = "a\xC3";
    const QDUTF8String original(cut);
    ASSERT_EQ(original.getNumBytesUsed(), 2u);
    ASSERT_EQ(original.getLength(), 2u);

    QDUTF8String assigned;
    assigned.assign(original);
    QDUTF8String fromQDString;
    ASSERT_EQ(fromQDString.assign(QDString(cut)).getCode(), QDError::eNoError);
    QDUTF8String appended("x");
    appended.append(original);
    QDUTF8String fromStdString;
    fromStdString = std::string(cut);
    const QDUTF8String copied(original);
    const QDUTF8String constructed{std::string(cut)};
    const QDUTF8String* copies[] = {&copied, &assigned, &fromQDString, &fromStdString, &constructed};
    for (const QDUTF8String* copy : copies) {
        EXPECT_STREQ(copy->c_str(), cut);
        EXPECT_EQ(copy->getLength(), 2u);
    }
    EXPECT_STREQ(appended.c_str(), "xa\xC3");
    EXPECT_EQ(appended.getLength(), 3u);
}

TEST(QDUTF8String, FromWideText) {
    const QDUTF8String whole(kMixedWide);
    EXPECT_STREQ(whole.c_str(), kMixed);
    EXPECT_EQ(whole.getLength(), 4u);
    EXPECT_EQ(whole.getNumBytesAllocated(), 8u);

    EXPECT_STREQ(QDUTF8String(kMixedWide, 2).c_str(), "a\xC3\xA9");
    EXPECT_STREQ(QDUTF8String(kMixedWide, 0).c_str(), "");
    // A lone surrogate becomes U+FFFD.
    const wchar_t lone[] = {0xDC00, 0x41, 0};
    EXPECT_STREQ(QDUTF8String(lone, 1).c_str(), "\xEF\xBF\xBD");
    EXPECT_STREQ(QDUTF8String(lone).c_str(), "\xEF\xBF\xBD\x41");

    QDUTF8String assigned("longer text here");
    EXPECT_EQ(assigned.assign(L"x").getCode(), QDError::eNoError);
    EXPECT_STREQ(assigned.c_str(), "x");
    EXPECT_EQ(assigned.getLength(), 1u);
}

TEST(QDUTF8String, ToWide) {
    const QDUTF8String s(kMixed);
    size_t length = 0;
    EXPECT_EQ(s.toWide(nullptr, 0, &length).getCode(), QDError::eNoMemory);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(s.toWide(nullptr, 0, nullptr).getCode(), QDError::eBadParameter);

    wchar_t out[5] = {};
    EXPECT_EQ(s.toWide(out, 5, &length).getCode(), QDError::eNoError);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::wstring(out), std::wstring(kMixedWide));

    // The pair does not fit beside the terminator: never half of it.
    wchar_t small[4] = {1, 1, 1, 1};
    EXPECT_EQ(s.toWide(small, 4, &length).getCode(), QDError::eNoError);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::wstring(small), std::wstring(L"a\u00E9"));
}

TEST(QDUTF8String, ConvertsToQDStringKeepingTheSecureFlag) {
    QDUTF8String token(kMixed);
    const QDString open(token);
    EXPECT_STREQ(open.c_str(), kMixed);
    EXPECT_FALSE(open.isSecure());

    token.setSecure(true);
    const QDString secret(token);
    EXPECT_STREQ(secret.c_str(), kMixed);
    EXPECT_TRUE(secret.isSecure());
    EXPECT_EQ(secret.toStdString(), "(secure)");
}

TEST(QDUTF8String, StandardStrings) {
    QDUTF8String s{std::string(kMixed)};
    EXPECT_EQ(s.getLength(), 4u);
    EXPECT_EQ(s.toStdString(), kMixed);
    s = std::string("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(s.getLength(), 3u);
    EXPECT_EQ(s.getNumBytesUsed(), 5u);
}

}  // namespace
