/*
 * Exercises the JSON reader through its two parse entry points: which whole texts are accepted,
 * which number kind each literal reads as, how string bytes and escapes come out, how objects
 * order and deduplicate keys, and what a failure leaves in the output. Most cases go through
 * parseText or parses, which read a std::string whole. Results are mostly compared by writing them
 * back with writeCompact through compactRead, so expected strings follow the formatter's compact
 * form. Later tests check that values read share data with their document and outlive it, that
 * nesting past kMaxJsonNestingDepth fails cleanly, and that truncated or randomly edited text is
 * handled without reading past its buffer.
 */
#include "qdrt/json/JsonReader.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/json/JsonFormatter.h"

namespace foundation::json {
namespace {

// Passes the string's size, so embedded zero bytes stay part of the text and reach the reader
// instead of ending it.
bool parseText(const std::string& text, JsonValue& out) {
    return parse(text.data(), text.size(), out);
}

// Only the verdict matters here; the value read is dropped with the local.
bool parses(const std::string& text) {
    JsonValue out;
    return parseText(text, out);
}

// The compact form lets a test compare a whole tree against one expected string.
std::string compactRead(const JsonValue& value) {
    std::string text;
    writeCompact(value, text);
    return text;
}

TEST(JsonReader, AcceptsAndRefusesWholeTexts) {
    struct Case {
        std::string text;
        bool valid;
    };
    // White space alone or nothing gives false because a value is required. The byte-order mark is
    // allowed only as the very first bytes, so a blank before it or a cut-off mark fails. A zero
    // byte counts as text, so "1" followed by one fails as trailing text. The empty key is
    // refused.
    const Case cases[] = {
        {"", false},
        {" \t\n\r\v\f", false},
        {" \t\n\r\v\f 5 \t\n\r\v\f", true},
        {"true", true},
        {"true ", true},
        {"\"x\"", true},
        {"\xEF\xBB\xBF[1]", true},
        {" \xEF\xBB\xBF[1]", false},
        {"\xEF\xBB", false},
        {"[1,2,]", false},
        {"{\"a\":1,}", false},
        {"[ ]", true},
        {"{ }", true},
        {"[,]", false},
        {"[1 2]", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"\":1}", false},
        {"truex", false},
        {"[truex]", false},
        {"tru", false},
        {"TRUE", false},
        {"nul", false},
        {"null", true},
        {"false", true},
        {std::string("1\0", 2), false},
        {std::string("[1,\0]", 5), false},
        {"\"abc", false},
        {"[1", false},
        {"{\"a\":", false},
        {"nan", false},
        {"\"a\"\"b\"", false},
    };
    for (const Case& c : cases) {
        // PrintToString shows control and zero bytes escaped, so failing cases can be told apart.
        SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(c.text));
        EXPECT_EQ(parses(c.text), c.valid);
    }
}

TEST(JsonReader, NumbersTakeTheNarrowestKind) {
    struct Case {
        const char* text;
        JsonValue expected;  // compared by value, and by kind below
        JsonNumber::Kind kind;
    };
    // Non-negative integers read as kUInt32 and then kUInt64, negative ones as kInt32 and then
    // kInt64: 4294967295 stays 32-bit, 4294967296 moves to 64-bit. Integers beyond the 64-bit
    // range clamp to the nearest limit instead of failing, as 18446744073709551616 and
    // -9223372036854775809 show. "-0" is an int32 zero. Any point or exponent makes a double, even
    // "1." or ".5", and an underflowing 1e-400 reads as 0.
    const Case cases[] = {
        {"1", JsonValue(uint32_t{1}), JsonNumber::kUInt32},
        {"5", JsonValue(uint32_t{5}), JsonNumber::kUInt32},
        {"-1", JsonValue(int32_t{-1}), JsonNumber::kInt32},
        {"-0", JsonValue(int32_t{0}), JsonNumber::kInt32},
        {"0", JsonValue(uint32_t{0}), JsonNumber::kUInt32},
        {"4294967295", JsonValue(uint32_t{4294967295u}), JsonNumber::kUInt32},
        {"4294967296", JsonValue(uint64_t{4294967296u}), JsonNumber::kUInt64},
        {"-2147483648", JsonValue(std::numeric_limits<int32_t>::min()), JsonNumber::kInt32},
        {"-2147483649", JsonValue(int64_t{-2147483649}), JsonNumber::kInt64},
        {"18446744073709551615", JsonValue(std::numeric_limits<uint64_t>::max()), JsonNumber::kUInt64},
        {"18446744073709551616", JsonValue(std::numeric_limits<uint64_t>::max()), JsonNumber::kUInt64},
        {"99999999999999999999999", JsonValue(std::numeric_limits<uint64_t>::max()), JsonNumber::kUInt64},
        {"-9223372036854775808", JsonValue(std::numeric_limits<int64_t>::min()), JsonNumber::kInt64},
        {"-9223372036854775809", JsonValue(std::numeric_limits<int64_t>::min()), JsonNumber::kInt64},
        {"1.0", JsonValue(1.0), JsonNumber::kDouble},
        {"1.", JsonValue(1.0), JsonNumber::kDouble},
        {".5", JsonValue(0.5), JsonNumber::kDouble},
        {"-.5", JsonValue(-0.5), JsonNumber::kDouble},
        {"1E5", JsonValue(100000.0), JsonNumber::kDouble},
        {"1e+05", JsonValue(100000.0), JsonNumber::kDouble},
        {"1.e-2", JsonValue(0.01), JsonNumber::kDouble},
        {"0.10000000000000001", JsonValue(0.1), JsonNumber::kDouble},
        {"1e-400", JsonValue(0.0), JsonNumber::kDouble},
        {"123456789012345678901234567890.5", JsonValue(123456789012345678901234567890.5),
         JsonNumber::kDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue out;
        ASSERT_TRUE(parseText(c.text, out));
        EXPECT_TRUE(out == c.expected);
        // Exactly one kind test must hold: the one at c.kind's position is true and the other four
        // false.
        const JsonNumber::Kind kinds[] = {JsonNumber::kInt32, JsonNumber::kUInt32, JsonNumber::kInt64,
                                          JsonNumber::kUInt64, JsonNumber::kDouble};
        const bool tests[] = {out.isInt32(), out.isUInt32(), out.isInt64(), out.isUInt64(), out.isDouble()};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(tests[i], kinds[i] == c.kind);
        }
    }
}

// Digits are scanned a word at a time; a run of any length must end at the first byte that is no
// digit, including those just beside the digits (':' and '/') and bytes whose sum with six would
// carry into the next byte.
TEST(JsonReader, DigitRunsOfEveryLengthEndAtTheFirstOtherByte) {
    // Runs of one to nineteen digits are taken. Even nineteen digits stay below the uint64
    // maximum, so each integer writes back unchanged.
    const std::string all = "12345678901234567890";
    for (size_t count = 1; count < all.size(); ++count) {
        SCOPED_TRACE(count);
        const std::string digits = all.substr(0, count);
        JsonValue out;
        ASSERT_TRUE(parseText("[" + digits + ",7]", out));
        EXPECT_EQ(compactRead(out), "[" + digits + ",7]");

        // The expected double comes from std::from_chars, which ignores the locale. Both sides go
        // through the formatter, so only the values must agree.
        const std::string fraction = "0." + digits;
        double expected = 0;
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), expected);
        // The "e0" suffix makes the fraction's digit run end on an exponent letter, while the
        // integer run above ends on a comma.
        ASSERT_TRUE(parseText("[" + fraction + "e0]", out));
        EXPECT_EQ(compactRead(out), "[" + compactRead(JsonValue(expected)) + "]");

        // Each byte must stop the number and then make the array fail, for the integer and the
        // fraction alike.
        for (const char* after : {":", "/", "\xFA", "\xFF"}) {
            EXPECT_FALSE(parseText("[" + digits + after + "]", out)) << after;
            EXPECT_FALSE(parseText("[" + fraction + after + "]", out)) << after;
        }
    }
}

TEST(JsonReader, RefusesMalformedNumbers) {
    // Leading zeros, a lone sign or point, a leading '+', an exponent with no digits, hex and
    // named infinities are refused. 1e400 fails because it overflows, unlike 1e-400, which reads
    // as zero. Each text is tried bare and inside an array, so a different byte follows the
    // number.
    for (const char* text : {"01", "00", "-007", "01.5", "-", "+1", "1e", "1e+", "-.", ".", ".e5", "1e400",
                             "-1e400", "--1", "0x10", "1.5.5", "Infinity"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parses(text));
        EXPECT_FALSE(parses(std::string("[") + text + "]"));
    }
}

TEST(JsonReader, NumbersIgnoreTheProcessLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    // std::locale::global returns the old global locale, which is put back at the end. The facet
    // changes the decimal point to a comma and adds digit grouping. The new facet starts with no
    // references, so the std::locale built from it owns and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    JsonValue out;
    // The reader must still take '.' as the decimal point. The formatter must write no grouping.
    // Both are checked with EXPECT, so the locale is restored even when a check fails.
    EXPECT_TRUE(parseText("[1.5, 1e-400, 12345678]", out));
    EXPECT_EQ(compactRead(out), "[1.5,0,12345678]");
    std::locale::global(previous);
}

TEST(JsonReader, StringBytesAndEscapes) {
    struct Case {
        std::string text;
        bool valid;
        std::string bytes;
    };
    const Case cases[] = {
        {"\"\\u00e9\"", true, "\xC3\xA9"},
        {"\"\\u0041\\u07FF\\uFFFF\"", true, "A\xDF\xBF\xEF\xBF\xBF"},
        // A surrogate pair written as two escapes is one character of four bytes.
        {"\"\\ud83d\\ude00\"", true, "\xF0\x9F\x98\x80"},
        // Lone or reversed surrogates stay three-byte sequences of their own.
        {"\"\\ud83dx\"", true, "\xED\xA0\xBDx"},
        {"\"\\ude00\\ud83d\"", true, "\xED\xB8\x80\xED\xA0\xBD"},
        {"\"\\ud83d\\u0041\"", true,
         "\xED\xA0\xBD"
         "A"},
        {"\"\\ud83d\\uZZZZ\"", false, ""},
        {"\"\\u0000\"", true, std::string("\0", 1)},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", true, "\"\\/\b\f\n\r\t"},
        {"\"\\x\"", false, ""},
        {"\"\\'\"", false, ""},
        {"\"\\U0041\"", false, ""},
        {"\"\\u12\"", false, ""},
        {"\"\\u12g4\"", false, ""},
        {"\"\\", false, ""},
        {"\"a\tb\x01\"", true, "a\tb\x01"},
        {"\"\x80\"", false, ""},
        {"\"\xC3\x28\"", false, ""},
        {"\"\xC3\"", false, ""},
        {"\"\xE2\x82\xAC\"", true, "\xE2\x82\xAC"},
        {"\"\xF8\x88\x80\x80\x80\"", true, "\xF8\x88\x80\x80\x80"},
        {"\"\xFC\x84\x80\x80\x80\x80\"", true, "\xFC\x84\x80\x80\x80\x80"},
        {"\"\xC0\xAF\"", true, "\xC0\xAF"},
        {"\"\xFE\"", false, ""},
        {"\"\xFF\"", false, ""},
        {std::string("\"a\0b\"", 5), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(c.text));
        JsonValue out;
        ASSERT_EQ(parseText(c.text, out), c.valid);
        // Only accepted texts have bytes to compare.
        if (c.valid) {
            std::string bytes;
            EXPECT_EQ(out.getString(bytes), QDError::eNoError);
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// Runs of blanks are skipped a word at a time; whatever their length, the token after one must
// be read from its first byte.
TEST(JsonReader, WhiteSpaceRunsOfEveryLengthEndAtTheNextToken) {
    // Each run length from zero to seventeen is tried, so runs end at many different offsets
    // before every token, including the first and after the last.
    for (size_t blanks = 0; blanks <= 17; ++blanks) {
        SCOPED_TRACE(blanks);
        const std::string run(blanks, ' ');
        // The tab and newline beside the comma check that blanks other than space also end a run.
        // The compact form written back has no white space.
        const std::string text = run + "{" + run + "\"a\"" + run + ":" + run + "[" + run + "1" + run + "," +
                                 "\n" + run + "\t" + run + "true" + run + "]" + run + "}" + run;
        JsonValue out;
        ASSERT_TRUE(parseText(text, out));
        EXPECT_EQ(compactRead(out), "{\"a\":[1,true]}");
    }
}

// Out-of-order keys are sorted by their first eight bytes first; keys alike in those, or differing
// only by length with zero bytes in them, must still come out in byte order, the last of equal
// keys kept.
TEST(JsonReader, KeysAlikeInTheirFirstBytesStillOrderByAllOfThem) {
    JsonValue out;
    ASSERT_TRUE(
        parseText("{\"profile_text\":1,\"profile_link\":2,\"profile_\":3,\"profile_link\":4,"
                  "\"ab\\u0000\":5,\"ab\":6,\"ab\\u0000\\u0000\":7,\"\\u00ff\":8,\"\\u00e9x\":9}",
                  out));
    EXPECT_EQ(compactRead(out),
              "{\"ab\":6,\"ab\\u0000\":5,\"ab\\u0000\\u0000\":7,\"profile_\":3,\"profile_link\":4,"
              "\"profile_text\":1,\"\u00e9x\":9,\"\u00ff\":8}");
}

// Strings are scanned a word at a time; the byte that ends a plain run must be found wherever it
// falls in a word, and so must one that makes the string invalid.
TEST(JsonReader, StringBytesAreJudgedWhereverTheyFallInAWord) {
    struct Case {
        std::string written;  // between the plain runs, as written in the text
        bool valid;
        std::string bytes;  // what it reads as
    };
    const Case cases[] = {
        {"", true, ""},
        {"\\n", true, "\n"},
        {"\xE2\x82\xAC", true, "\xE2\x82\xAC"},
        {"\x01", true, "\x01"},
        {std::string(1, '\0'), false, ""},
        {"\x80", false, ""},
        {"\\q", false, ""},
    };
    // Each case sits after zero to seventeen plain bytes and before "tail". That puts the escape,
    // multibyte character, control byte or bad byte at many offsets, and after it the reader must
    // resume the plain scan.
    for (size_t before = 0; before <= 17; ++before) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << before << " plain bytes, then " << ::testing::PrintToString(c.written));
            const std::string plain(before, 'p');
            const std::string text = "[\"" + plain + c.written + "tail\"]";
            JsonValue out;
            // A raw zero byte, a stray continuation byte and an unknown escape must each fail
            // wherever they fall.
            ASSERT_EQ(parseText(text, out), c.valid);
            if (c.valid) {
                JsonValue element;
                ASSERT_EQ(out.getElement(0, element), QDError::eNoError);
                std::string bytes;
                EXPECT_EQ(element.getString(bytes), QDError::eNoError);
                // The plain run and "tail" must come through whole, so no bytes were dropped or
                // repeated at either boundary.
                EXPECT_EQ(bytes, plain + c.bytes + "tail");
            }
        }
    }
}

TEST(JsonReader, ObjectsKeepTheLastOfRepeatedKeys) {
    JsonValue out;
    ASSERT_TRUE(parseText("{\"b\":1,\"a\":2,\"b\":3}", out));
    // The repeated "b" keeps its later value 3, and members come out in key order, not text order.
    EXPECT_EQ(compactRead(out), "{\"a\":2,\"b\":3}");
}

TEST(JsonReader, ObjectsOrderMembersByKeyWhateverTheirOrderInTheText) {
    struct Case {
        std::string text;
        std::string written;  // empty: the text is invalid
    };
    // Members are written sorted by key bytes compared as unsigned values, with a shorter prefix
    // key first ("a" before "ab"). The last value of a repeated key wins. An empty key fails the
    // whole object, even after other members.
    const Case cases[] = {
        {"{\"a\":1,\"b\":2,\"c\":3}", "{\"a\":1,\"b\":2,\"c\":3}"},
        {"{\"c\":1,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3,\"c\":1}"},
        {"{\"a\":1,\"b\":2,\"b\":3}", "{\"a\":1,\"b\":3}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"ab\":1,\"a\":2,\"b\":3,\"a\":4}", "{\"a\":4,\"ab\":1,\"b\":3}"},
        // Bytes compare as unsigned: é (C3 A9) comes after z.
        {"{\"\xC3\xA9\":1,\"z\":2}", "{\"z\":2,\"\xC3\xA9\":1}"},
        {"{\"z\":1,\"\xC3\xA9\":2}", "{\"z\":1,\"\xC3\xA9\":2}"},
        {"{\"a\":1,\"\":2}", ""},
        {"{\"b\":1,\"a\":2,\"\":3}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(c.text));
        JsonValue out;
        // An empty expected string marks a case that must fail.
        if (c.written.empty()) {
            EXPECT_FALSE(parseText(c.text, out));
        } else {
            ASSERT_TRUE(parseText(c.text, out));
            EXPECT_EQ(compactRead(out), c.written);
        }
    }
}

// Values read share their data with the document; what is kept stays valid after the document is
// released (the sanitizer builds catch memory freed too early or never).
TEST(JsonReader, ValuesOutliveTheirDocument) {
    // Five hundred items, each with a name string and a nested array, fill the document with many
    // values read from text.
    std::string text = "{\"items\":[";
    for (int i = 0; i < 500; ++i) {
        text += (i == 0 ? "" : ",");
        text +=
            "{\"id\":" + std::to_string(i) + ",\"name\":\"a name longer than sixteen bytes\",\"tags\":[1,2]}";
    }
    text += "],\"total\":500}";

    JsonValue items;
    JsonValue total;
    {
        JsonValue document;
        ASSERT_TRUE(parseText(text, document));
        ASSERT_EQ(document.getMember("items", items), QDError::eNoError);
        ASSERT_EQ(document.getMember("total", total), QDError::eNoError);
    }
    ASSERT_EQ(items.getSize(), 500u);
    JsonValue item;
    ASSERT_EQ(items.getElement(250, item), QDError::eNoError);
    JsonValue tags;
    ASSERT_EQ(item.getMember("tags", tags), QDError::eNoError);
    EXPECT_EQ(compactRead(tags), "[1,2]");
    // Appending to a member array and overwriting a member after the document is gone shows those
    // parts are still writable, not only readable.
    EXPECT_EQ(tags.append("three"), QDError::eNoError);
    EXPECT_EQ(total.setString("changed in place"), QDError::eNoError);
    // Releasing items leaves item as the only holder of element 250.
    items = JsonValue();

    // The element copy shares its members, so the array changed above is the one still held.
    EXPECT_EQ(compactRead(item),
              "{\"id\":250,\"name\":\"a name longer than sixteen bytes\",\"tags\":[1,2,\"three\"]}");
    EXPECT_EQ(compactRead(total), "\"changed in place\"");
}

// Members read from text hold their content in place until a handle shares them; sharing must
// reach every holder as it does for stored members.
TEST(JsonReader, MembersReadFromTextShareLikeStoredOnes) {
    JsonValue document;
    ASSERT_TRUE(parseText("{\"a\":1,\"b\":[2,{\"c\":\"x\"}],\"d\":{\"e\":null}}", document));

    JsonValue a;
    ASSERT_EQ(document.getMember("a", a), QDError::eNoError);
    // a was taken from document before any copy existed, and its change must still reach document.
    a.setString("through a");
    // The copy is taken after a first change. Changes through handles taken from the copy, at each
    // depth, must show in document too, and the later change through a must show in both.
    JsonValue copy(document);
    JsonValue d;
    ASSERT_EQ(copy.getMember("d", d), QDError::eNoError);
    d.setBool(true);
    JsonValue b;
    ASSERT_EQ(copy.getMember("b", b), QDError::eNoError);
    JsonValue element;
    ASSERT_EQ(b.getElement(0, element), QDError::eNoError);
    // The expected text keeps 2 in b, so setting element replaces only this handle's value. The
    // handle for element 1, by contrast, reaches the shared object through its member c.
    element.setInt32(9);
    ASSERT_EQ(b.getElement(1, element), QDError::eNoError);
    JsonValue c;
    ASSERT_EQ(element.getMember("c", c), QDError::eNoError);
    c.setInt32(5);
    a.setString("later");

    const std::string expected = "{\"a\":\"later\",\"b\":[2,{\"c\":5}],\"d\":true}";
    EXPECT_EQ(compactRead(document), expected);
    EXPECT_EQ(compactRead(copy), expected);
}

// An array read from text keeps a few elements inside its own block and longer lists apart;
// changing one must give what the same changes give an array built element by element, whatever
// its length on either side of that bound.
TEST(JsonReader, ArraysReadFromTextChangeLikeBuiltOnes) {
    // Counts from zero to five lie on both sides of the bound the comment above names. built gets
    // the same uint32 elements by append, so both arrays must write alike from the start.
    for (int count = 0; count <= 5; ++count) {
        SCOPED_TRACE(count);
        std::string text = "{\"list\":[";
        JsonValue built(JsonArrayTag{});
        for (int i = 0; i < count; ++i) {
            text += (i == 0 ? "" : ",") + std::to_string(i);
            built.append(JsonValue(static_cast<uint32_t>(i)));
        }
        text += "]}";
        JsonValue document;
        ASSERT_TRUE(parseText(text, document));
        JsonValue read;
        ASSERT_EQ(document.getMember("list", read), QDError::eNoError);
        ASSERT_EQ(compactRead(read), compactRead(built));

        // The steps run in order on both arrays, each from the previous result: append, remove the
        // first element, grow by three default elements, overwrite the last, cut to one, empty,
        // then append again.
        const std::vector<void (*)(JsonValue&)> changes = {
            [](JsonValue& list) { list.append("appended"); },
            [](JsonValue& list) { list.removeElement(0); },
            [](JsonValue& list) { list.resize(list.getSize() + 3); },
            [](JsonValue& list) { list.setElement(list.getSize() - 1, "last"); },
            [](JsonValue& list) { list.resize(1); },
            [](JsonValue& list) { list.clearElements(); },
            [](JsonValue& list) { list.append("again"); },
        };
        for (size_t step = 0; step < changes.size(); ++step) {
            SCOPED_TRACE(step);
            changes[step](read);
            changes[step](built);
            EXPECT_EQ(compactRead(read), compactRead(built));
            // A copy of read must also equal built by value, which checks equality and not only
            // the written form.
            const JsonValue copy(read);
            EXPECT_TRUE(copy == built);
        }
        // document still holds the array changed through read, so every step shows there.
        EXPECT_EQ(compactRead(document), "{\"list\":" + compactRead(built) + "}");
    }
}

TEST(JsonReader, TrailingTextFailsAfterTheValueIsStored) {
    JsonValue out("before");
    // A complete value followed by junk still replaces out before false is returned, so out
    // becomes the uint32 1.
    EXPECT_FALSE(parseText("1 x", out));
    EXPECT_TRUE(out.isUInt32());
    EXPECT_TRUE(out == JsonValue(uint32_t{1}));

    // A failure inside the value leaves out as it was.
    JsonValue kept("before");
    EXPECT_FALSE(parseText("[1, x]", kept));
    EXPECT_TRUE(kept == JsonValue("before"));
}

TEST(JsonReader, PrefixEntryReportsWhereTheValueEnded) {
    // The value starts after one blank and ends ten bytes in, so end points at the space before
    // "trailing". Trailing white space is not consumed.
    const std::string text = " {\"a\":[1]} trailing";
    JsonValue out;
    const char* end = nullptr;
    ASSERT_TRUE(parse(text.data(), text.size(), out, &end));
    EXPECT_EQ(end, text.data() + 10);
    EXPECT_EQ(compactRead(out), "{\"a\":[1]}");

    const std::string broken = "[1,";
    // On failure end keeps the pointer into text from the earlier call, showing it was not
    // written.
    EXPECT_FALSE(parse(broken.data(), broken.size(), out, &end));
    EXPECT_EQ(end, text.data() + 10);
}

TEST(JsonReader, RefusesNestingBeyondTheLimit) {
    const auto nested = [](size_t depth, char open, char close) {
        // Builds depth opening brackets followed by as many closing ones.
        return std::string(depth, open) + std::string(depth, close);
    };
    // Exactly kMaxJsonNestingDepth levels pass, and one more fails.
    EXPECT_TRUE(parses(nested(kMaxJsonNestingDepth, '[', ']')));
    EXPECT_FALSE(parses(nested(kMaxJsonNestingDepth + 1, '[', ']')));

    std::string objects;
    for (size_t i = 0; i < kMaxJsonNestingDepth; ++i) {
        objects += "{\"k\":";
    }
    objects += "0" + std::string(kMaxJsonNestingDepth, '}');
    EXPECT_TRUE(parses(objects));
    // Wrapping the deepest objects in one more array passes the limit, so arrays and objects count
    // toward one depth.
    EXPECT_FALSE(parses("[" + objects + "]"));

    // Hostile input ends as a failure, not a stack overflow.
    EXPECT_FALSE(parses(std::string(100000, '[')));
    // Both an unclosed run and a balanced nest of 100000 levels are refused.
    EXPECT_FALSE(parses(nested(100000, '[', ']')));
}

TEST(JsonReader, SurvivesTruncatedAndMutatedText) {
    // The document holds a byte-order mark, escapes with a surrogate pair, integers, a double, all
    // three literals, nested empty arrays and a raw multibyte string, so cuts and edits land in
    // each kind of token.
    const std::string document =
        "\xEF\xBB\xBF{\"access_token\":\"a\\u00e9\\ud83d\\ude00\",\"expires_in\":3600,"
        "\"list\":[1,-2,3.5e-3,true,false,null,{\"x\":[[]]}],\"text\":\"\xE2\x82\xAC\\n\"}";
    JsonValue whole;
    ASSERT_TRUE(parseText(document, whole));
    // Every proper prefix, from empty to one byte short, must fail, because the value ends only at
    // the final closing brace.
    for (size_t cut = 0; cut < document.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Read from a buffer of exactly the cut length, so that any read past the end is caught.
        const std::vector<char> prefix(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(cut));
        JsonValue out;
        EXPECT_FALSE(parse(prefix.data(), prefix.size(), out));
    }

    // A fixed seed gives the same edits on every run, so a failure can be replayed.
    std::mt19937 random(20240611);
    // sizeof minus one, used below, leaves out the terminating zero of this array.
    const char alphabet[] = "[]{}\":,.-+eE0123456789tfnrulas\\u \t\x80\xC3\xEF\xF8";
    for (int round = 0; round < 20000; ++round) {
        std::string text = document;
        // Each round applies one to four edits: replace a byte, erase up to three bytes, or insert
        // one byte.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = alphabet[random() % (sizeof(alphabet) - 1)];
                    break;
                case 1:
                    text.erase(at, 1 + random() % 3);
                    break;
                default:
                    text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]);
                    break;
            }
            // An empty text would make the next random() % text.size() divide by zero, so it is
            // reset to "[".
            if (text.empty()) {
                text = "[";
            }
        }
        // A vector of exact size lets sanitizers catch any read past the end, which std::string's
        // terminating zero could hide.
        const std::vector<char> bytes(text.begin(), text.end());
        JsonValue out;
        // Refused texts only need to end without a crash or an out-of-bounds read.
        if (parse(bytes.data(), bytes.size(), out)) {
            // Whatever is accepted writes out as text that reads back as the same value.
            JsonValue again;
            const std::string written = compactRead(out);
            EXPECT_TRUE(parseText(written, again)) << written;
            EXPECT_TRUE(again == out) << written;
        }
    }
}

}  // namespace
}  // namespace foundation::json
