/*
 * Tests the Base64 codec: the RFC vectors in both directions, and the placement and count of line
 * breaks. Further tests cover lenient decoding of odd input and the refusal of null and reversed
 * ranges without touching the output. The last ones check the string forms that include the
 * terminating zero, the character table for every char value, and the narrow-string forms with
 * their secure flag and a locked target.
 */
#include "qdrt/codec/QDBase64.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDAsciiString.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

namespace {

const uint8_t* base64BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string textOf(const QDMemBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

std::string encoded(const std::string& bytes, size_t lineLength) {
    // Starting from "old" shows that encode empties out before writing.
    QDString out("old");
    EXPECT_EQ(QDError::eNoError,
              QDBase64::encode(out, base64BytesOf(bytes), bytes.size(), lineLength).getCode());
    return out.c_str();
}

}  // namespace

TEST(QDBase64, RfcVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, text] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text, encoded(bytes, 0));
        // Starting from "old" checks that decode replaces the block's bytes rather than appending
        // to them.
        QDMemBlock decoded("old", 3);
        ASSERT_EQ(QDError::eNoError, QDBase64::decode(decoded, text.c_str()).getCode());
        EXPECT_EQ(bytes, textOf(decoded));
    }
}

TEST(QDBase64, LineBreaks) {
    // 60 bytes give 80 characters. Line length 10 rounds up to 12, so there are six lines of 12, a
    // last line of 8 and six breaks: 80 + 12 = 92.
    const std::string sixty(60, '\x5A');
    const std::string text = encoded(sixty, 10);
    EXPECT_EQ(92u, text.size());
    std::vector<std::string> lines;
    // Splits on "\r\n"; the last piece runs to the end once no break is left.
    for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    ASSERT_EQ(7u, lines.size());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(12u, lines[i].size());
    }
    EXPECT_EQ(8u, lines[6].size());
    // Dropping the breaks must give the unbroken text.
    EXPECT_EQ(encoded(sixty, 0), text.substr(0, 12) + text.substr(14, 12) + text.substr(28, 12) +
                                     text.substr(42, 12) + text.substr(56, 12) + text.substr(70, 12) +
                                     text.substr(84));

    // 300 bytes give 400 characters. The breaks at 76 and 154 show lines of exactly 76, since 76
    // is already a multiple of 4.
    const std::string long_input(300, '\x01');
    const std::string wrapped = encoded(long_input, 76);
    EXPECT_EQ(76u, wrapped.find("\r\n"));
    EXPECT_EQ(76u + 2 + 76, wrapped.find("\r\n", 78));
    // The text must not end in a break.
    EXPECT_NE("\r\n", wrapped.substr(wrapped.size() - 2));

    // Lines that end exactly with the text get no break, and a long line length none at all.
    EXPECT_EQ("AAAAAAAA", encoded(std::string(6, '\0'), 8));
    // Six bytes make two groups: line length 4 puts a break between them, and line length 1 is
    // rounded up to 4.
    EXPECT_EQ("AAAA\r\nAAAA", encoded(std::string(6, '\0'), 4));
    EXPECT_EQ("AAAA\r\nAAAA", encoded(std::string(6, '\0'), 1));
    EXPECT_EQ("AAAAAAAA", encoded(std::string(6, '\0'), SIZE_MAX));
}

TEST(QDBase64, LenientDecoding) {
    struct Case {
        const char* text;
        QDResultCode code;
        std::string bytes;
    };
    // The cases cover white space and line breaks being skipped, decoding stopping at "=", padding
    // being optional, and "-", "_" and bytes outside the table being skipped. A single leftover
    // character gives eBadParameter, with the bytes before it kept.
    const Case cases[] = {
        {"YW Jj", QDError::eNoError, "abc"},      {"YW\r\nJj", QDError::eNoError, "abc"},
        {"YQ==YWJj", QDError::eNoError, "a"},     {"YQ", QDError::eNoError, "a"},
        {"YWI", QDError::eNoError, "ab"},         {"Y", QDError::eBadParameter, ""},
        {"YWJjY", QDError::eBadParameter, "abc"}, {"-Y_Q-", QDError::eNoError, "a"},
        {"=YWJj", QDError::eNoError, ""},         {"", QDError::eNoError, ""},
        {"\x80\xFF!*", QDError::eNoError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDMemBlock out("old", 3);
        const QDResult result = QDBase64::decode(out, QDString(c.text));
        EXPECT_EQ(c.code, result.getCode());
        // A failure from the decoder itself carries no text.
        EXPECT_STREQ("", result.getText());
        EXPECT_EQ(c.bytes, textOf(out));
    }
}

TEST(QDBase64, RangeChecks) {
    QDString text("old");
    QDMemBlock block;
    const uint8_t bytes[] = {1, 2};
    struct Case {
        const char* name;
        QDResult result;
        QDResultCode code;
    };
    // Each call runs in the array initializer, and the null and reversed checks come before any
    // change to text.
    const Case cases[] = {
        {"encode null", QDBase64::encodeRange(text, nullptr, bytes, 0), QDError::eNullPointer},
        {"encode reversed", QDBase64::encodeRange(text, bytes + 1, bytes, 0), QDError::ePreconditionFailed},
        {"encode null data", QDBase64::encode(text, nullptr, 0, 0), QDError::eNullPointer},
        {"decode null", QDBase64::decodeRange(block, nullptr, bytes), QDError::eNullPointer},
        {"decode reversed", QDBase64::decodeRange(block, bytes + 1, bytes), QDError::ePreconditionFailed},
        {"decode null text", QDBase64::decode(block, static_cast<const char*>(nullptr)),
         QDError::eNullPointer},
        {"decode null data", QDBase64::decode(block, nullptr, 1), QDError::eNullPointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, c.result.getCode());
        EXPECT_THAT(c.result.getText(), ::testing::StartsWith("Error returned at , qdbase64.cpp:"));
    }
    // The refused encodes left text as it was.
    EXPECT_STREQ("old", text.c_str());

    // Zero bytes from a valid pointer make an empty range, not an error.
    ASSERT_EQ(QDError::eNoError, QDBase64::decode(block, bytes, 0).getCode());
    EXPECT_EQ(0u, block.getSize());
}

TEST(QDBase64, StringFormsIncludeTheTerminatingZero) {
    QDString out;
    // The zero after "abc" makes four bytes, so two groups: "YWJj" followed by "AA==".
    ASSERT_EQ(QDError::eNoError, QDBase64::encode(out, QDString("abc"), 0).getCode());
    EXPECT_STREQ("YWJjAA==", out.c_str());

    QDString decoded("old");
    ASSERT_EQ(QDError::eNoError, QDBase64::decode(decoded, out).getCode());
    EXPECT_STREQ("abc", decoded.c_str());
    // The decoded zero ends the text, so the length is 3.
    EXPECT_EQ(3u, decoded.getLength());

    // Without a zero in the bytes the text is all of them; with one it ends there.
    ASSERT_EQ(QDError::eNoError, QDBase64::decode(decoded, QDString("YWJj")).getCode());
    EXPECT_STREQ("abc", decoded.c_str());
    ASSERT_EQ(QDError::eNoError, QDBase64::decode(decoded, QDString("YQBi")).getCode());
    EXPECT_STREQ("a", decoded.c_str());

    const QDResult failed = QDBase64::decode(decoded, QDString("Y"));
    EXPECT_EQ(QDError::eBadParameter, failed.getCode());
    EXPECT_THAT(failed.getText(), ::testing::StartsWith("Error returned at , qdbase64.cpp:"));
    // The failure left decoded with its previous text, "a".
    EXPECT_STREQ("a", decoded.c_str());

    ASSERT_EQ(QDError::eNoError, QDBase64::encode(out, QDString(), 0).getCode());
    // An empty string still encodes its terminating zero.
    EXPECT_STREQ("AA==", out.c_str());
}

TEST(QDBase64, DecodeChar) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Covers every char value, negative ones included, and compares each with its position in the
    // alphabet.
    for (int c = -128; c < 128; ++c) {
        const size_t index = alphabet.find(static_cast<char>(c));
        const uint8_t expected = index == std::string::npos ? 255 : static_cast<uint8_t>(index);
        EXPECT_EQ(expected, QDBase64::decodeChar(static_cast<char>(c))) << c;
    }
}

TEST(QDBase64, NarrowForms) {
    QDAsciiString out("old");
    // Made secure before the call, to show that this form leaves out not secure.
    out.setSecure(true);
    const uint8_t bytes[] = {'a', 'b', 'c'};
    ASSERT_EQ(QDError::eNoError, QDBase64::encode(out, bytes, bytes + 3, 0).getCode());
    EXPECT_STREQ("YWJj", out.c_str());
    EXPECT_EQ(4u, out.getLength());
    EXPECT_FALSE(out.isSecure());

    // Two characters in three UTF-8 bytes, plus the zero: four bytes, "aMOpAA==".
    QDUTF8String text("h\xC3\xA9");
    ASSERT_EQ(QDError::eNoError, QDBase64::encode(out, text, 0).getCode());
    EXPECT_STREQ("aMOpAA==", out.c_str());
    EXPECT_FALSE(out.isSecure());
    text.setSecure(true);
    // A secure source makes the output secure, and line length 4 puts a break after the first
    // group.
    ASSERT_EQ(QDError::eNoError, QDBase64::encode(out, text, 4).getCode());
    EXPECT_STREQ("aMOp\r\nAA==", out.c_str());
    EXPECT_TRUE(out.isSecure());

    // The reversed range fails before the assign, so out keeps its last text.
    const QDResult failed = QDBase64::encode(out, bytes + 1, bytes, 0);
    EXPECT_EQ(QDError::ePreconditionFailed, failed.getCode());
    EXPECT_THAT(failed.getText(), ::testing::HasSubstr("Error returned at , qdbase64.cpp:"));
    EXPECT_STREQ("aMOp\r\nAA==", out.c_str());

    // A string with a writable buffer out refuses the text.
    QDUTF8String locked;
    ASSERT_NE(nullptr, locked.getWritableBuffer(8));
    // The bytes encode without error, so the refusal comes from assigning into the locked string.
    EXPECT_EQ(QDError::eNoAccess, QDBase64::encode(locked, bytes, bytes + 3, 0).getCode());
    locked.unlock();
}
