/*
 * Tests the formatter end to end through writeCompact and writeFormatted: layouts, appending to
 * existing text, escaping, the text of each number kind, and a round trip through parse. Each test
 * builds values with JsonValue, formats them into a fresh string and compares the exact text, so
 * any change to separators, indentation, escapes or number precision shows up here.
 */
#include "qdrt/json/JsonFormatter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "qdrt/json/JsonReader.h"

namespace foundation::json {
namespace {

std::string compact(const JsonValue& value) {
    std::string text;
    // EXPECT_TRUE rather than ASSERT_TRUE, so the text is still returned and compared when the
    // call answers false.
    EXPECT_TRUE(writeCompact(value, text));
    return text;
}

std::string indented(const JsonValue& value, bool useSpaces, uint32_t size) {
    std::string text;
    EXPECT_TRUE(writeFormatted(value, useSpaces, size, text));
    return text;
}

// {"a":[1,2],"b":{}}, built with the members set in reverse order.
JsonValue example() {
    // Members are set with b first and a second; the output lists a before b because the walk runs
    // in key order.
    JsonValue value(JsonObjectTag{});
    value.setMember("b", JsonValue(JsonObjectTag{}));
    JsonValue list(JsonArrayTag{});
    list.append(JsonValue(uint32_t{1}));
    list.append(JsonValue(uint32_t{2}));
    value.setMember("a", list);
    return value;
}

TEST(JsonFormatter, CompactAndIndentedLayouts) {
    EXPECT_EQ(compact(example()), "{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(indented(example(), true, 2),
              "{\n"
              "  \"a\" : [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"b\" : {\n"
              "  }\n"
              "}");
    // Tabs with size 7 still write one tab per level.
    EXPECT_EQ(indented(example(), false, 7), "{\n\t\"a\" : [\n\t\t1,\n\t\t2\n\t],\n\t\"b\" : {\n\t}\n}");
    // Spaces with size 0 keep the line breaks but indent nothing.
    EXPECT_EQ(indented(example(), true, 0), "{\n\"a\" : [\n1,\n2\n],\n\"b\" : {\n}\n}");

    EXPECT_EQ(compact(JsonValue(JsonObjectTag{})), "{}");
    EXPECT_EQ(compact(JsonValue(JsonArrayTag{})), "[]");
    // An empty container's close still takes a line break at the outer level, so the indented text
    // is "{\n}", not "{}".
    EXPECT_EQ(indented(JsonValue(JsonObjectTag{}), true, 4), "{\n}");
    EXPECT_EQ(indented(JsonValue(JsonArrayTag{}), true, 4), "[\n]");
    // A top-level scalar is the first item of all, so no line break comes before it.
    EXPECT_EQ(indented(JsonValue("top"), true, 4), "\"top\"");

    JsonValue object(JsonObjectTag{});
    object.setMember("k", "v");
    EXPECT_EQ(compact(object), "{\"k\":\"v\"}");
}

TEST(JsonFormatter, AppendsAndWritesNothingWithoutData) {
    std::string text = "kept";
    EXPECT_TRUE(writeCompact(JsonValue(true), text));
    EXPECT_EQ(text, "kepttrue");
    // A JsonValue with null shared data; neither writer appends anything, so text stays as before.
    const JsonValue none{std::shared_ptr<JsonValueData>()};
    EXPECT_TRUE(writeCompact(none, text));
    EXPECT_TRUE(writeFormatted(none, true, 2, text));
    EXPECT_EQ(text, "kepttrue");
}

TEST(JsonFormatter, EscapesControlBytesQuotesAndBackslashes) {
    const std::string raw = std::string("\t\"\\\b\f\n\r\x01\x1F\x7F/\xC3\xA9", 13) + std::string(1, '\0');
    const std::string expected = "\"\\t\\\"\\\\\\b\\f\\n\\r\\u0001\\u001f\\u007f/\xC3\xA9\\u0000\"";
    EXPECT_EQ(compact(JsonValue(raw)), expected);

    JsonValue object(JsonObjectTag{});
    // A key is escaped the same way as a string value.
    object.setMember("a\"b", JsonValue());
    EXPECT_EQ(compact(object), "{\"a\\\"b\":null}");
}

TEST(JsonFormatter, NumbersInEveryKind) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    // Each integer kind prints its extremes in full; doubles show 17 significant digits, so 0.1
    // prints as 0.10000000000000001 while 1.0 prints as 1; nan and inf come out as bare words.
    const Case cases[] = {
        {JsonValue(int32_t{-2147483647 - 1}), "-2147483648"},
        {JsonValue(uint32_t{4294967295u}), "4294967295"},
        {JsonValue(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {JsonValue(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {JsonValue(1.0), "1"},
        {JsonValue(0.1), "0.10000000000000001"},
        {JsonValue(1e300), "1.0000000000000001e+300"},
        {JsonValue(-0.0), "-0"},
        {JsonValue(5e-324), "4.9406564584124654e-324"},
        {JsonValue(std::nan("")), "nan"},
        {JsonValue(std::numeric_limits<double>::infinity()), "inf"},
        {JsonValue(-std::numeric_limits<double>::infinity()), "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compact(c.value), c.text);
    }

    // 1.0 comes back as the unsigned integer 1; nan does not come back at all.
    JsonValue back;
    ASSERT_TRUE(parse("1", 1, back));
    EXPECT_TRUE(back.isUInt32());
    // nan does not parse back, so values holding nan or inf do not round trip.
    EXPECT_FALSE(parse("nan", 3, back));
}

TEST(JsonFormatter, RoundTripsThroughTheReader) {
    const std::string document =
        "{\"access_token\":\"eyU8hFOsVbGBD0Rj.e30.c2ln\",\"token_type\":\"Bearer\",\"expires_in\":3599,"
        "\"scope\":\"meeting:read meeting:write\",\"nested\":{\"list\":[-1,4294967296,-9000000000,2.5e-8,"
        "true,false,null,\"\\u00e9\\u20ac\\ud83d\\ude00\\t\"],\"empty\":[],\"obj\":{}}}";
    JsonValue original;
    ASSERT_TRUE(parse(document.data(), document.size(), original));
    // Layout 0 is compact, 1 indented with three spaces, 2 indented with tabs (the size 3 is then
    // ignored).
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        const std::string text = layout == 0 ? compact(original) : indented(original, layout == 1, 3);
        JsonValue again;
        ASSERT_TRUE(parse(text.data(), text.size(), again)) << text;
        // Both equal and neither less: every layout parses back to the same value.
        EXPECT_TRUE(again == original) << text;
        EXPECT_FALSE(again < original || original < again);
        if (layout == 0) {
            // Writing the reparsed value gives the same compact text, so output is stable after
            // one round trip.
            EXPECT_EQ(compact(again), text);
        }
    }
}

}  // namespace
}  // namespace foundation::json
