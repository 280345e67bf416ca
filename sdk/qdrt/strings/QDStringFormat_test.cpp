/*
 * Tests the printf-style format methods of QDString: growth past the old text, arguments that
 * point into the string's own text, the maxLength cap and its result codes, refusal of a null or
 * self-overlapping format, a failing format that leaves the text alone, and print and dump hiding
 * secure text. Each test builds fresh strings and checks both the code from getCode() and the
 * resulting text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qdrt/strings/QDString.h"

namespace {

// A 200-character argument makes format grow the string. The shorter result and then the empty
// result that follow must replace the text, not append to it.
TEST(QDStringFormat, FormatsAndGrows) {
    QDString s;
    const std::string wide(200, 'w');
    ASSERT_EQ(s.format("%s", wide.c_str()).getCode(), QDError::eNoError);
    EXPECT_EQ(s.toStdString(), wide);
    EXPECT_EQ(s.getLength(), 200u);

    ASSERT_EQ(s.format("%d-%s", 42, "x").getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "42-x");
    ASSERT_EQ(s.format("%s", "").getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "");
}

// Arguments read from s's own buffer must come out intact. "abc" becomes "abc-abc" (7 chars), then
// 300 't' plus "abc-abc" (310 chars). Then s.c_str() + 300 points at "abc-abc", so "<abc-abc>" is
// 9 chars and a cap of 5 keeps "<abc-" with eTruncated.
TEST(QDStringFormat, ArgumentsMayBeTheStringsOwnText) {
    QDString s("abc");
    ASSERT_EQ(s.format("%s-%s", s.c_str(), s.c_str()).getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "abc-abc");
    const std::string tail(300, 't');
    ASSERT_EQ(s.format("%s%s", tail.c_str(), s.c_str()).getCode(), QDError::eNoError);
    EXPECT_EQ(s.toStdString(), tail + "abc-abc");
    ASSERT_EQ(s.format(5, "<%s>", s.c_str() + 300).getCode(), QDStatus::eTruncated);
    EXPECT_STREQ(s.c_str(), "<abc-");
}

// Each case starts from "previous" to show the old text is always replaced or cleared. "%d" of
// 1234567 gives 7 digits: a cap of 5 keeps "12345" with eTruncated, and caps of 7 and 100 fit with
// eNoError. A cap of 0 clears with eTruncated, and npos clears and is refused with eBadParameter.
TEST(QDStringFormat, CutToAMaximum) {
    struct Case {
        size_t maxLength;
        QDResultCode code;
        const char* text;
    };
    const Case cases[] = {
        {5, QDStatus::eTruncated, "12345"},           {7, QDError::eNoError, "1234567"},
        {100, QDError::eNoError, "1234567"},          {0, QDStatus::eTruncated, ""},
        {QDString::npos, QDError::eBadParameter, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLength);
        QDString s("previous");
        EXPECT_EQ(s.format(c.maxLength, "%d", 1234567).getCode(), c.code);
        EXPECT_STREQ(s.c_str(), c.text);
        EXPECT_EQ(s.getLength(), std::strlen(c.text));
    }
    // No room at all is a cut, also for a text that would be empty.
    QDString noRoom("previous");
    // The zero cap returns before anything is formatted, so even a result that would be empty
    // counts as cut.
    EXPECT_EQ(noRoom.format(0, "%s", "").getCode(), QDStatus::eTruncated);
    EXPECT_STREQ(noRoom.c_str(), "");
    EXPECT_EQ(noRoom.getLength(), 0u);
    const std::string longText(1000, 'x');
    QDString s;
    // A longer text must keep exactly its first 600 characters under a cap of 600.
    EXPECT_EQ(s.format(600, "%s", longText.c_str()).getCode(), QDStatus::eTruncated);
    EXPECT_EQ(s.toStdString(), std::string(600, 'x'));
}

// The string holds "%d", so its own buffer is a usable format. Both overloads must reject c_str()
// and also c_str() + 1 as overlapping, and the text must stay "%d".
TEST(QDStringFormat, RefusesNullAndItsOwnBufferAsFormat) {
    QDString s("%d");
    EXPECT_EQ(s.format(static_cast<const char*>(nullptr)).getCode(), QDError::eNullPointer);
    EXPECT_EQ(s.format(10, static_cast<const char*>(nullptr)).getCode(), QDError::eNullPointer);
    const QDResult own = s.format(s.c_str(), 5);
    EXPECT_EQ(own.getCode(), QDError::eBadParameter);
    // The one-argument overload returns a bare code with no message text.
    EXPECT_TRUE(own.isTextEmpty());
    EXPECT_EQ(s.format(10, s.c_str(), 5).getCode(), QDError::eBadParameter);
    EXPECT_EQ(s.format(10, s.c_str() + 1, 5).getCode(), QDError::eBadParameter);
    EXPECT_STREQ(s.c_str(), "%d");
}

TEST(QDStringFormat, AFailedFormatLeavesTheString) {
    // A wide character the C locale cannot write makes vsnprintf fail with EILSEQ.
    QDString s("kept");
    const wchar_t unwritable[] = {0x20AC, 0};
    // The failed run returns before anything is assigned, so s keeps "kept". The result carries
    // eBadSequence and a text naming vsnprintf.
    const QDResult result = s.format("%ls", unwritable);
    EXPECT_EQ(result.getCode(), QDError::eBadSequence);
    EXPECT_NE(std::string(result.getText()).find("vsnprintf"), std::string::npos);
    EXPECT_STREQ(s.c_str(), "kept");
}

// print writes to stdout and dump to stderr. A secure string writes "(secure)" in place of its
// text, and an empty string writes nothing, so the captured output has no separators.
TEST(QDStringFormat, PrintAndDumpHideSecrets) {
    QDString secret("pw");
    secret.setSecure(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QDString("visible").print().getCode(), QDError::eNoError);
    EXPECT_EQ(secret.print().getCode(), QDError::eNoError);
    EXPECT_EQ(QDString().print().getCode(), QDError::eNoError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "visible(secure)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(QDString("shown").dump().getCode(), QDError::eNoError);
    EXPECT_EQ(secret.dump().getCode(), QDError::eNoError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown(secure)");
}

}  // namespace
