/*
 * Checks the percent coding of whole texts and of paths, the URL check and the e-mail address
 * check in QDURLCoder, each against a table of inputs and expected results. Each row runs under
 * SCOPED_TRACE, so a failure names its input. Outputs start as "old", which shows that a call
 * replaces its output rather than appending to it. Further cases cover coding in place, the secure
 * flag carrying over to coded text, and the reason code written for a refused address.
 */
#include "qdrt/url/QDURLCoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input and the exact output expected for it; plain C strings, so a row can hold raw byte
// escapes.
struct CodingCase {
    const char* input;
    const char* expected;
};

// Without the plus flag, only letters, digits and !'()*-._ stay as they are. Every other byte, '~'
// included, becomes '%' and two lowercase hex digits. With the flag a blank becomes '+' and '+'
// itself is escaped, so "a b+c" gives "a+b%2bc".
TEST(QDURLCoder, EncodeEscapesAllButLettersDigitsAndMarks) {
    const CodingCase cases[] = {
        {"a b&c=d/\xC3\xA9", "a%20b%26c%3dd%2f%c3%a9"},
        {"!'()*-._", "!'()*-._"},
        {"~", "%7e"},
        {"AZaz09", "AZaz09"},
        {"\x01\x7F\xFF", "%01%7f%ff"},
        {"", ""},
    };
    for (const CodingCase& c : cases) {
        SCOPED_TRACE(c.input);
        // A non-empty start, so the empty row proves the output is replaced.
        QDString out("old");
        ASSERT_EQ(QDURLCoder::encode(out, c.input, false).getCode(), QDError::eNoError);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    QDString out;
    ASSERT_EQ(QDURLCoder::encode(out, "a b+c", true).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "a+b%2bc");
}

// Hex digits of either case are taken, '+' turns into a blank, and an escaped zero byte ends the
// output, so "a%00b" gives "a". In "%%41" the first '%' is followed by "%4", which is not two hex
// digits, so it stays and the second '%' is decoded as usual.
TEST(QDURLCoder, DecodeTakesEscapesOfEitherCaseAndPluses) {
    const CodingCase cases[] = {
        {"a+b%2Fc%2fd", "a b/c/d"},
        {"a%00b", "a"},
        {"%41%4a%4A", "AJJ"},
        // A "%" without two hexadecimal digits after it stays, and nothing beyond the text is read.
        {"100%", "100%"},
        {"%4", "%4"},
        {"a%4g", "a%4g"},
        {"%zz%41", "%zzA"},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const CodingCase& c : cases) {
        SCOPED_TRACE(c.input);
        QDString out("old");
        ASSERT_EQ(QDURLCoder::decode(out, c.input).getCode(), QDError::eNoError);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

// Both '/' and '\' survive path encoding, and the pieces between them are coded as encode does. In
// C the second input is \x y\\z+, which becomes \x+y\\z%2b.
TEST(QDURLCoder, PathsKeepTheirSeparators) {
    QDString out("old");
    ASSERT_EQ(QDURLCoder::encodePath(out, "/a b/c/", false).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "/a%20b/c/");
    ASSERT_EQ(QDURLCoder::encodePath(out, "\\x y\\\\z+", true).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "\\x+y\\\\z%2b");
    ASSERT_EQ(QDURLCoder::encodePath(out, "", false).getCode(), QDError::eNoError);
    EXPECT_STREQ(out.c_str(), "");

    // Each piece is decoded on its own: in "%2/F" the separator cuts the escape short, so it
    // stays; "%2F" inside a piece still yields '/'.
    const CodingCase decodings[] = {
        {"/a%20b/c%2Fd/", "/a b/c/d/"},
        {"a+b\\c", "a b\\c"},
        // A zero byte ends only its own piece.
        {"/a%00bc/d", "/a/d"},
        {"%2/F", "%2/F"},
        {"", ""},
    };
    for (const CodingCase& c : decodings) {
        SCOPED_TRACE(c.input);
        // The same output string is reused for every row, and each call overwrites it.
        ASSERT_EQ(QDURLCoder::decodePath(out, c.input).getCode(), QDError::eNoError);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

// One object serves as both output and input, and the results match those with separate strings;
// encodePath leaves the '/' as it is.
TEST(QDURLCoder, OutputMayBeTheInput) {
    QDString text("a b/c");
    ASSERT_EQ(QDURLCoder::encode(text, text, false).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "a%20b%2fc");
    ASSERT_EQ(QDURLCoder::decode(text, text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "a b/c");
    ASSERT_EQ(QDURLCoder::encodePath(text, text, false).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "a%20b/c");
}

// A secure input gives a secure encoded text, and decoding that gives a secure text equal to the
// original.
TEST(QDURLCoder, CodedSecretsStaySecret) {
    QDString secret("pass word");
    secret.setSecure(true);
    QDString encoded;
    ASSERT_EQ(QDURLCoder::encode(encoded, secret, true).getCode(), QDError::eNoError);
    EXPECT_TRUE(encoded.isSecure());
    QDString decoded;
    ASSERT_EQ(QDURLCoder::decode(decoded, encoded).getCode(), QDError::eNoError);
    EXPECT_TRUE(decoded.isSecure());
    EXPECT_STREQ(decoded.c_str(), "pass word");
}

// The answer comes as the status eYes or eNo, not as an error. The scheme may hold letters,
// digits, '+', '.' and '-', but not '_'. Text without a scheme passes only when the scheme is
// optional. An escape of a control byte ("%1F"), an incomplete escape, brackets, blanks and
// non-ASCII bytes are refused.
TEST(QDURLCoder, ValidUrls) {
    struct Case {
        const char* url;
        bool schemeOptional;
        QDResultCode expected;
    };
    const Case cases[] = {
        {"abc://host/p?q=1", false, QDStatus::eYes},
        {"host/p", false, QDStatus::eNo},
        {"host/p", true, QDStatus::eYes},
        {"abc://h/%1F", false, QDStatus::eNo},
        {"abc://h/%20", false, QDStatus::eYes},
        {"abc://h/%4", false, QDStatus::eNo},
        {"abc://h/%", false, QDStatus::eNo},
        {"abc://h/%4g", false, QDStatus::eNo},
        {"abc://h/[x]", false, QDStatus::eNo},
        {"abc://h/a b", false, QDStatus::eNo},
        {"a+b.c-1:x", false, QDStatus::eYes},
        {"a_b:x", false, QDStatus::eNo},
        {"mailto:a@b.c;d", false, QDStatus::eYes},
        {"abc://h/\xC3\xA9", false, QDStatus::eNo},
        // The two characters after "%" read as a number up to the first non-digit.
        {"abc://h/4%4%", false, QDStatus::eNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QDURLCoder::isValidUrl(c.url, c.schemeOptional).getCode(), c.expected);
    }
}

// Here the two characters after the first '%' are "%4", which start with no digit. Instead of eNo
// the check hands up eBadFormat, whose text carries the "Error returned" trail.
TEST(QDURLCoder, ValidUrlHandsUpAnEscapeThatIsNoNumber) {
    const QDResult result = QDURLCoder::isValidUrl("abc://h/%%41", false);
    EXPECT_EQ(result.getCode(), QDError::eBadFormat);
    EXPECT_NE(std::string(result.getText()).find("Error returned"), std::string::npos);
}

// A valid address gives eYes and leaves the reason untouched; an invalid one gives eNo and writes
// a reason. The length limits in the table: 64 local bytes pass and 65 give 4; a domain of 252 + 3
// = 255 bytes passes and 256 gives 8. A blank, '(' or DEL outside quotes gives 6, as does a blank
// inside quotes without a backslash, and broken UTF-8 gives 1.
TEST(QDURLCoder, EmailAddresses) {
    struct Case {
        std::string address;
        uint32_t reason;  // 0: valid
    };
    const std::string letters65(65, 'a');
    const Case cases[] = {
        {"a.b@c.d", 0},
        {"\"a\\ b\"@c.d", 0},
        {"\"a b\"@c.d", 6},
        {".a@c.d", 5},
        {"a@c", 9},
        {"a@.c", 9},
        {"a@c..d", 9},
        {"a@c.", 9},
        {"@c.d", 3},
        {"a@", 7},
        {"a.@c.d", 11},
        {letters65 + "@c.d", 4},
        {letters65.substr(1) + "@c.d", 0},
        {"abc", 2},
        {"", 2},
        {"a b@c.d", 6},
        {"a(b@c.d", 6},
        {"a\x7F@c.d", 6},
        {"a@b@c.d", 10},
        {"a@c d.e", 10},
        {"x.\"a@b\"@c.d", 0},
        {"x\"a\"@c.d", 6},
        {"\"ab@c.d", 11},
        {"\"a\"b@c.d", 11},
        {"\"a\\\"b\"@c.d", 0},
        {"\"a\tb\"@c.d", 6},
        {"\xC3\xA9l\xC3\xA8ve@\xC3\xA9"
         "cole.fr",
         0},
        {"a\xC3@c.d", 1},
        {"a@c.\xFF", 1},
        {"a\xC0\xAF@c.d", 1},
        {"a@" + std::string(253, 'b') + ".cd", 8},
        {"a@" + std::string(252, 'b') + ".cd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // 99 is no reason code, so it shows whether the call wrote one.
        uint32_t reason = 99;
        const QDResult result = QDURLCoder::isValidEmailAddress(QDString(c.address.c_str()), &reason);
        EXPECT_EQ(result.getCode(), c.reason == 0 ? QDStatus::eYes : QDStatus::eNo);
        EXPECT_EQ(reason, c.reason == 0 ? 99u : c.reason);
    }
    // A null reason pointer is accepted, and the address is still judged.
    EXPECT_EQ(QDURLCoder::isValidEmailAddress("a", nullptr).getCode(), QDStatus::eNo);
}

TEST(QDURLCoder, EmailTextIsCutAtACharacterBoundary) {
    // 1277 bytes fit; the two-byte character that would straddle the end is dropped, not split.
    std::string address = "a@" + std::string(1274, 'b') + "\xC3\xA9";
    // "a@" plus 1274 letters is 1276 bytes; the two-byte character would take bytes 1277 and 1278,
    // so it is dropped whole.
    uint32_t reason = 0;
    EXPECT_EQ(QDURLCoder::isValidEmailAddress(address.c_str(), &reason).getCode(), QDStatus::eNo);
    EXPECT_EQ(reason, 8u) << "too long, but valid UTF-8 after the cut";
}

}  // namespace
