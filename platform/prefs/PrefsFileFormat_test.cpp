/*
 * Tests that formatting and parsing of preference files agree with each other and with the
 * header's shape. The tests check the exact output for known tables, a round trip through every
 * value kind and edge value, refusal to write records the reader would reject, tolerance of white
 * space, member order and escapes, and refusal of every other text. The two helpers build a value
 * and a file text nested a given number of lists deep, so kMaxNestingDepth can be probed on both
 * sides of the limit.
 */
#include "platform/prefs/PrefsFileFormat.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

namespace platform::prefs {
namespace {

// Wraps a number in depth single-element lists: nested(0) is the bare number and nested(2) is a
// list holding a list holding 2.
PrefValue nested(int depth) {
    PrefValue value = PrefValue::number(depth);
    for (int i = 0; i < depth; ++i) {
        value = PrefValue::list({value});
    }
    return value;
}

// The file text of one record under key "k" whose value is depth lists around the number 1; depth
// 1 gives [{"key": "k", "list": [{"number": 1}]}].
std::string nestedText(int depth) {
    std::string text = "[{\"key\": \"k\", ";
    for (int i = 0; i < depth; ++i) {
        text += "\"list\": [{";
    }
    text += "\"number\": 1";
    for (int i = 0; i < depth; ++i) {
        text += "}]";
    }
    return text + "}]";
}

TEST(PrefsFileFormat, WritesOneRecordALineInKeyOrder) {
    // Keys are given out of order and include the empty key, which must be written first; the list
    // shows the empty form of a list and of data.
    const PrefTable table = {
        {"b/Count", PrefValue::number(-1)},
        {"", PrefValue::text("empty key")},
        {"a", PrefValue::data({0x00, 0x01, 0xFE})},
        {"c", PrefValue::list({PrefValue::text("x"), PrefValue::list({}), PrefValue::data({})})},
    };
    std::string text;
    ASSERT_EQ(formatPrefsFile(table, text), 0);
    // Bytes 00 01 FE in six-bit groups are 000000 000000 000111 111110, hence "AAH+" with no
    // padding, since three bytes fill four characters.
    EXPECT_EQ(text,
              "[\n"
              "  {\"key\": \"\", \"text\": \"empty key\"},\n"
              "  {\"key\": \"a\", \"data\": \"AAH+\"},\n"
              "  {\"key\": \"b/Count\", \"number\": -1},\n"
              "  {\"key\": \"c\", \"list\": [{\"text\": \"x\"}, {\"list\": []}, {\"data\": \"\"}]}\n"
              "]\n");

    std::string empty;
    // An empty table is still a whole file: an empty array and a final newline.
    ASSERT_EQ(formatPrefsFile({}, empty), 0);
    EXPECT_EQ(empty, "[]\n");
}

TEST(PrefsFileFormat, ReadsBackWhatItWrites) {
    // Each entry tests one edge: escapes for quote, backslash and control bytes, an embedded NUL,
    // non-ASCII keys and text, both ends of int64, the deepest nesting allowed, nested
    // dictionaries, and the first and last millisecond of the date range.
    PrefTable table = {
        {"quote\"back\\slash", PrefValue::text("line\nfeed\r\ttab\x01\x1f\x7f")},
        {"nul", PrefValue::text(std::string("a\0b", 3))},
        {"unicode \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", PrefValue::text("\xF4\x8F\xBF\xBF")},
        {"min", PrefValue::number(INT64_MIN)},
        {"max", PrefValue::number(INT64_MAX)},
        {"zero", PrefValue::number(0)},
        {"deep", nested(kMaxNestingDepth)},
        {"dictionary", PrefValue::dictionary({{"", PrefValue::text("empty key")},
                                              {"inner", PrefValue::dictionary({{"n", PrefValue::number(1)}})},
                                              {"list", PrefValue::list({PrefValue::dictionary({})})}})},
        {"empty dictionary", PrefValue::dictionary({})},
        {"first date", PrefValue::date({-62135596800000})},
        {"last date", PrefValue::date({253402300799999})},
        {"before 1970", PrefValue::date({-1})},
    };
    // Data of 0 to 5 bytes covers each length modulo 3, so Base64 with two, one and no padding
    // characters all round-trip; byte i is 0xFF - 37*i, so it is 0xDA when i is 1.
    for (size_t size = 0; size <= 5; ++size) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(0xFF - i * 37));
        }
        table.emplace("data" + std::to_string(size), PrefValue::data(bytes));
    }
    std::string text;
    ASSERT_EQ(formatPrefsFile(table, text), 0);
    PrefTable read;
    ASSERT_TRUE(parsePrefsFile(text, read));
    EXPECT_EQ(read, table);
}

TEST(PrefsFileFormat, WritesDictionariesAsRecordsAndDatesInUtcWithMilliseconds) {
    // Dictionary records are written in key order like the top level, so "a" precedes "b";
    // 1551794829000 ms prints as the shown UTC date with ".000".
    const PrefTable table = {
        {"d", PrefValue::dictionary({{"b", PrefValue::number(2)}, {"a", PrefValue::date({1551794829000})}})},
    };
    std::string text;
    ASSERT_EQ(formatPrefsFile(table, text), 0);
    EXPECT_EQ(text,
              "[\n"
              "  {\"key\": \"d\", \"dictionary\": [{\"key\": \"a\", \"date\": \"2019-03-05T14:07:09.000Z\"}, "
              "{\"key\": \"b\", \"number\": 2}]}\n"
              "]\n");
}

TEST(PrefsFileFormat, RefusesToWriteWhatItCouldNotRead) {
    PrefValue deepDictionary = PrefValue::number(1);
    // Loops kMaxNestingDepth + 1 times, putting the dictionary one level past the limit, as
    // nested(kMaxNestingDepth + 1) does for lists.
    for (int i = 0; i <= kMaxNestingDepth; ++i) {
        deepDictionary = PrefValue::dictionary({{"k", deepDictionary}});
    }
    struct Case {
        std::string key;
        PrefValue value;
        int error;
    };
    // Each bad part sits where the writer must look for it: the key, a text, a text in a list, a
    // dictionary key, and dates one millisecond outside the round-trip bounds. The last case
    // passes, showing the deepest nesting allowed is accepted.
    const Case cases[] = {
        {"bad\xC3", PrefValue::number(1), EILSEQ},
        {"k", PrefValue::text("\xED\xA0\x80"), EILSEQ},
        {"k", PrefValue::list({PrefValue::text("\xFF")}), EILSEQ},
        {"k", nested(kMaxNestingDepth + 1), EINVAL},
        {"k", PrefValue::dictionary({{"\xFF", PrefValue::number(1)}}), EILSEQ},
        {"k", deepDictionary, EINVAL},
        // Years 0 and 10000 have no four-digit form of the format.
        {"k", PrefValue::date({-62135596800001}), EINVAL},
        {"k", PrefValue::date({253402300800000}), EINVAL},
        {"k\xC3\xA9", nested(kMaxNestingDepth), 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        // A record is refused alone as it is in a file.
        EXPECT_EQ(checkPrefsRecord(test.key, test.value), test.error);
        // Only failing cases are written, to check that formatPrefsFile returns the same errno and
        // leaves its output string as it was.
        if (test.error != 0) {
            std::string text = "unchanged";
            EXPECT_EQ(formatPrefsFile({{test.key, test.value}}, text), test.error);
            EXPECT_EQ(text, "unchanged");
        }
    }
}

TEST(PrefsFileFormat, ReadsAnyWhiteSpaceMemberOrderAndEscape) {
    // Members in reverse order, white space around everything, a surrogate-pair escape, the short
    // escapes, and -0, which reads as the number 0.
    const char* text =
        " \r\n\t[ {\"text\" : \"\\u00e9\\ud83d\\ude00\\/\\b\\f\\\"\" , \"key\":\"k\"} ,"
        "{\"key\":\"n\",\"number\":-0},{\"key\":\"l\",\"list\":[ ]} ] \n";
    PrefTable read;
    ASSERT_TRUE(parsePrefsFile(text, read));
    const PrefTable expected = {
        {"k", PrefValue::text("\xC3\xA9\xF0\x9F\x98\x80/\b\f\"")},
        {"n", PrefValue::number(0)},
        {"l", PrefValue::list({})},
    };
    EXPECT_EQ(read, expected);
}

TEST(PrefsFileFormat, RefusesEverythingElse) {
    // Each case breaks one rule: the array shape, record members, number form and range, Base64
    // padding and leftover bits, escapes and UTF-8, nesting, dictionary records or date form.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"object", "{}"},
        {"open array", "["},
        {"trailing comma", "[{\"key\": \"a\", \"number\": 1},]"},
        {"trailing text", "[] x"},
        {"two arrays", "[][]"},
        {"empty record", "[{}]"},
        {"no key", "[{\"number\": 1}]"},
        {"no value", "[{\"key\": \"a\"}]"},
        {"two values", "[{\"key\": \"a\", \"number\": 1, \"text\": \"b\"}]"},
        {"two keys", "[{\"key\": \"a\", \"key\": \"b\", \"number\": 1}]"},
        {"key in item", "[{\"key\": \"a\", \"list\": [{\"key\": \"b\", \"number\": 1}]}]"},
        {"unknown kind", "[{\"key\": \"a\", \"real\": 1}]"},
        {"number key", "[{\"key\": 1, \"number\": 1}]"},
        {"duplicate key", "[{\"key\": \"a\", \"number\": 1}, {\"key\": \"a\", \"number\": 2}]"},
        {"fraction", "[{\"key\": \"a\", \"number\": 1.5}]"},
        {"exponent", "[{\"key\": \"a\", \"number\": 1e3}]"},
        {"leading zero", "[{\"key\": \"a\", \"number\": 01}]"},
        {"plus", "[{\"key\": \"a\", \"number\": +1}]"},
        {"bare minus", "[{\"key\": \"a\", \"number\": -}]"},
        {"above int64", "[{\"key\": \"a\", \"number\": 9223372036854775808}]"},
        {"below int64", "[{\"key\": \"a\", \"number\": -9223372036854775809}]"},
        {"quoted number", "[{\"key\": \"a\", \"number\": \"1\"}]"},
        {"base64 length", "[{\"key\": \"a\", \"data\": \"AAE\"}]"},
        {"base64 character", "[{\"key\": \"a\", \"data\": \"AA-=\"}]"},
        {"base64 inner padding", "[{\"key\": \"a\", \"data\": \"AA==AAAA\"}]"},
        {"base64 loose bits", "[{\"key\": \"a\", \"data\": \"AAF=\"}]"},
        {"base64 loose bits 2", "[{\"key\": \"a\", \"data\": \"AB==\"}]"},
        {"raw control", "[{\"key\": \"a\tb\", \"number\": 1}]"},
        {"bad escape", "[{\"key\": \"\\x41\", \"number\": 1}]"},
        {"short unicode escape", "[{\"key\": \"\\u12\", \"number\": 1}]"},
        {"lone high surrogate", "[{\"key\": \"\\ud800\", \"number\": 1}]"},
        {"lone low surrogate", "[{\"key\": \"\\udc00\", \"number\": 1}]"},
        {"high then not low", "[{\"key\": \"\\ud800\\u0041\", \"number\": 1}]"},
        {"invalid UTF-8", "[{\"key\": \"\xC0\xAF\", \"number\": 1}]"},
        {"cut UTF-8", "[{\"key\": \"\xE2\x82\", \"number\": 1}]"},
        {"encoded surrogate", "[{\"key\": \"\xED\xA0\x80\", \"number\": 1}]"},
        {"above U+10FFFF", "[{\"key\": \"\xF4\x90\x80\x80\", \"number\": 1}]"},
        {"unterminated string", "[{\"key\": \"a"},
        {"too deep", nestedText(kMaxNestingDepth + 1)},
        {"bare list item", "[{\"key\": \"a\", \"list\": [1]}]"},
        {"byte-order mark", "\xEF\xBB\xBF[]"},
        {"dictionary entry without key", "[{\"key\": \"a\", \"dictionary\": [{\"number\": 1}]}]"},
        {"dictionary key twice",
         "[{\"key\": \"a\", \"dictionary\": [{\"key\": \"b\", \"number\": 1}, "
         "{\"key\": \"b\", \"number\": 2}]}]"},
        {"dictionary as object", "[{\"key\": \"a\", \"dictionary\": {}}]"},
        {"date without milliseconds", "[{\"key\": \"a\", \"date\": \"2019-03-05T14:07:09Z\"}]"},
        {"date with offset", "[{\"key\": \"a\", \"date\": \"2019-03-05T14:07:09.000+00:00\"}]"},
        {"date lower-case z", "[{\"key\": \"a\", \"date\": \"2019-03-05T14:07:09.000z\"}]"},
        {"date 30 February", "[{\"key\": \"a\", \"date\": \"2019-02-30T14:07:09.000Z\"}]"},
        {"date hour 24", "[{\"key\": \"a\", \"date\": \"2019-03-05T24:00:00.000Z\"}]"},
        {"date year 0", "[{\"key\": \"a\", \"date\": \"0000-03-05T14:07:09.000Z\"}]"},
        {"date as number", "[{\"key\": \"a\", \"date\": 1551794829000}]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding the table shows that a refused text leaves out untouched rather than emptied or
        // partly filled.
        PrefTable read = {{"kept", PrefValue::number(7)}};
        EXPECT_FALSE(parsePrefsFile(c.text, read));
        EXPECT_EQ(read, (PrefTable{{"kept", PrefValue::number(7)}}));
    }
    PrefTable deepest;
    // The accepted counterpart of "too deep": exactly kMaxNestingDepth lists still parse.
    EXPECT_TRUE(parsePrefsFile(nestedText(kMaxNestingDepth), deepest));
}

}  // namespace
}  // namespace platform::prefs
