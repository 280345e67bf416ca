/*
 * Tests the JSON value handle together with the parser and the serializer. Each test builds values
 * by parsing text or by using constructors, changes them through setters, and checks three things:
 * the result codes, the first line of each failure text, and the compact text the serializer
 * writes. The sharing and wiping tests depend on getMember handing out shares, getArrayItem
 * handing out copies and copies going one level deep, so the order of steps inside those tests
 * matters. The helpers record a failed parse or serialize as a non-fatal test failure and still
 * return, so the checks after them keep running.
 */
#include "qdrt/json/QDJsonValue.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonSerializer.h"

namespace {

// The text of a failure up to the location of its first line, which moves with every edit.
std::string firstLineBeforeLocation(const QDResult& result) {
    // When the marker is absent, find returns npos and substr keeps the whole text, so a message
    // without a location is compared in full.
    const std::string text = result.getText();
    return text.substr(0, text.find(" at , "));
}

QDJsonValue parsed(const char* text) {
    QDJsonValue value;
    // A failed parse leaves value as the null that the default constructor made, so callers go on
    // with a null value.
    EXPECT_EQ(QDJsonParser::parse(text, value).getCode(), QDError::eNoError) << text;
    return value;
}

std::string compactQDJson(const QDJsonValue& value) {
    QDString text;
    // Compact output puts members in ascending name order, so the expected strings below list
    // members sorted and not in parse order.
    EXPECT_EQ(QDJsonSerializer::serialize(value, text).getCode(), QDError::eNoError);
    return text.c_str();
}

// The parser picks the narrowest kind for each number: "5" becomes uint32 rather than int32, "-5"
// becomes int32, and 4294967296 becomes uint64.
TEST(QDJsonValue, ParsedNumbersKeepTheirKind) {
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    double d = 0;

    const QDJsonValue five = parsed("5");
    EXPECT_TRUE(five.isUInt32());
    EXPECT_FALSE(five.isInt32());
    EXPECT_EQ(five.getUInt32(u32).getCode(), QDError::eNoError);
    EXPECT_EQ(u32, 5u);

    const QDJsonValue minusFive = parsed("-5");
    EXPECT_TRUE(minusFive.isInt32());
    // The 77 is set beforehand so the test can see that a failed getter leaves its output
    // unchanged.
    u32 = 77;
    const QDResult tooLong = minusFive.getUInt32(u32);
    EXPECT_EQ(tooLong.getCode(), QDError::eTooLong);
    EXPECT_EQ(firstLineBeforeLocation(tooLong), "Error returned");
    EXPECT_EQ(u32, 77u);

    // 4294967296 is one more than the largest uint32, so it is stored as uint64 and the uint32
    // getter reports eTooLong.
    const QDJsonValue big = parsed("4294967296");
    EXPECT_TRUE(big.isUInt64());
    EXPECT_EQ(big.getUInt32(u32).getCode(), QDError::eTooLong);
    EXPECT_EQ(big.getUInt64(u64).getCode(), QDError::eNoError);
    EXPECT_EQ(u64, 4294967296u);

    // "1.0" stays a double even though its value is whole, so every integer getter refuses it with
    // eTooLong and not eBadFormat.
    const QDJsonValue one = parsed("1.0");
    EXPECT_TRUE(one.isDouble());
    EXPECT_EQ(one.getInt32(i32).getCode(), QDError::eTooLong);
    EXPECT_EQ(one.getUInt32(u32).getCode(), QDError::eTooLong);
    EXPECT_EQ(one.getInt64(i64).getCode(), QDError::eTooLong);
    EXPECT_EQ(one.getUInt64(u64).getCode(), QDError::eTooLong);
    EXPECT_EQ(one.getDouble(d).getCode(), QDError::eNoError);
    EXPECT_EQ(d, 1.0);

    bool flag = false;
    // A kind mismatch such as asking a number for a bool gives eBadFormat.
    EXPECT_EQ(one.getBool(flag).getCode(), QDError::eBadFormat);
}

TEST(QDJsonValue, FailedParsesLeaveTheTargetAlone) {
    // The texts are empty, whitespace only, trailing text, a trailing comma and an unclosed array;
    // all of them fail with the same code and message.
    for (const char* text : {"", "   ", "1 x", "{\"a\":1,}", "[1,2"}) {
        SCOPED_TRACE(text);
        // The target starts as a string so that any overwrite by a failed parse would be visible.
        QDJsonValue target("kept");
        const QDResult result = QDJsonParser::parse(text, target);
        EXPECT_EQ(result.getCode(), QDError::eBadFormat);
        EXPECT_EQ(firstLineBeforeLocation(result), "Failed to parse the JSON value");
        EXPECT_TRUE(target == QDJsonValue("kept"));
    }

    QDJsonValue target;
    // The null pointer is refused before the length is used.
    const QDResult nullText = QDJsonParser::parse(static_cast<const char*>(nullptr), 3, target);
    EXPECT_EQ(nullText.getCode(), QDError::eBadParameter);
    EXPECT_EQ(firstLineBeforeLocation(nullText), "Parameter check \"text != __null\" failed");

    // Exactly the given bytes are read: a length that stops before a trailing "x" succeeds.
    EXPECT_EQ(QDJsonParser::parse("[1]x", 3, target).getCode(), QDError::eNoError);
    EXPECT_TRUE(target.isArray());
}

TEST(QDJsonValue, ReadsATokenResponse) {
    const QDString body(
        "{\"access_token\":\"eyJ0.e30.c2ln\",\"token_type\":\"Bearer\",\"expires_in\":3599,"
        "\"scope\":\"meeting:read meeting:write\"}");
    QDJsonValue response;
    ASSERT_EQ(QDJsonParser::parse(body, response).getCode(), QDError::eNoError);

    QDString token;
    // The template form looks up the member and then calls the getter chosen by the output type,
    // here getString.
    EXPECT_EQ(response.getMember("access_token", token).getCode(), QDError::eNoError);
    EXPECT_STREQ(token.c_str(), "eyJ0.e30.c2ln");
    uint32_t expiresIn = 0;
    EXPECT_EQ(response.getMember("expires_in", expiresIn).getCode(), QDError::eNoError);
    EXPECT_EQ(expiresIn, 3599u);
    QDUTF8String scope;
    EXPECT_EQ(response.getMember(QDString("scope"), scope).getCode(), QDError::eNoError);
    EXPECT_STREQ(scope.c_str(), "meeting:read meeting:write");

    // The first failure of the chain is returned: a missing member, then a kind that differs.
    EXPECT_EQ(response.getMember("error", token).getCode(), QDError::eNotFound);
    // token_type holds a string, so reading it into a uint32 fails at the second step with
    // eBadFormat.
    EXPECT_EQ(response.getMember("token_type", expiresIn).getCode(), QDError::eBadFormat);
    // Neither failed lookup above touched token, so it still holds the text read at the start.
    EXPECT_STREQ(token.c_str(), "eyJ0.e30.c2ln");

    QDJsonValue::NameSet names;
    EXPECT_EQ(response.getMemberNames(names).getCode(), QDError::eNoError);
    std::string joined;
    for (const QDString& name : names) {
        joined += std::string(name.c_str()) + ",";
    }
    // The parse order was access_token, token_type, expires_in, scope; the set returns them in
    // byte order instead.
    EXPECT_EQ(joined, "access_token,expires_in,scope,token_type,");
}

TEST(QDJsonValue, MemberAndItemResults) {
    QDJsonValue object(QDJsonObjectTag{});
    QDJsonValue out;
    EXPECT_EQ(object.getMember("absent", out).getCode(), QDError::eNotFound);
    // An empty key is refused with eBadParameter even though the object could simply report it as
    // absent.
    EXPECT_EQ(object.getMember("", out).getCode(), QDError::eBadParameter);
    const QDResult nullKey = object.getMember(static_cast<const char*>(nullptr), out);
    EXPECT_EQ(nullKey.getCode(), QDError::eBadParameter);
    EXPECT_EQ(firstLineBeforeLocation(nullKey), "Parameter check \"key != __null\" failed");

    QDJsonValue array(QDJsonArrayTag{});
    // Member lookups on an array fail with eBadFormat because it is not an object.
    EXPECT_EQ(array.getMember("k", out).getCode(), QDError::eBadFormat);

    QDJsonValue value;
    // A null value is not an array, and addArrayItem never converts, so the value must first be
    // made an array.
    EXPECT_EQ(value.addArrayItem("x").getCode(), QDError::eBadFormat);
    EXPECT_EQ(value.setEmptyArray().getCode(), QDError::eNoError);
    EXPECT_EQ(value.addArrayItem("x").getCode(), QDError::eNoError);
    // The template wraps the number in a QDJsonValue of kind uint32, which serializes as 7.
    EXPECT_EQ(value.addArrayItem(uint32_t{7}).getCode(), QDError::eNoError);
    const QDResult nullItem = value.addArrayItem(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullItem.getCode(), QDError::eBadParameter);
    EXPECT_EQ(firstLineBeforeLocation(nullItem), "Parameter check \"value != __null\" failed");
    // Index 2 equals the item count of 2, so it is not a valid index.
    EXPECT_EQ(value.setArrayItem(2, "y").getCode(), QDError::eBadIndex);
    EXPECT_EQ(value.getArrayItem(2, out).getCode(), QDError::eBadIndex);
    EXPECT_EQ(compactQDJson(value), "[\"x\",7]");
    EXPECT_EQ(value.removeArrayItem(0).getCode(), QDError::eNoError);
    // After the removal the array is [7]; setArraySize(3) then pads it with two nulls.
    EXPECT_EQ(value.setArraySize(3).getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(value), "[7,null,null]");

    QDJsonValue text("abc");
    // setMember turns the string value into an object and drops its text.
    EXPECT_EQ(text.setMember("k", "v").getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(text), "{\"k\":\"v\"}");
    // removeMember answers with a QDStatus, eYes or eNo, instead of an error code.
    EXPECT_EQ(text.removeMember("absent").getCode(), QDStatus::eNo);
    EXPECT_EQ(text.removeMember("k").getCode(), QDStatus::eYes);
    EXPECT_EQ(text.removeMember("k").getCode(), QDStatus::eNo);

    // The value check comes before the key, and a non-object becomes an object before the key is
    // refused.
    QDJsonValue number(int32_t{3});
    // With both pointers null the value check fires first, before any conversion, so number is
    // still an int32 afterwards.
    EXPECT_EQ(firstLineBeforeLocation(
                  number.setMember(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr))),
              "Parameter check \"value != __null\" failed");
    EXPECT_TRUE(number.isInt32());
    // The conversion to an object happens before the empty key is refused, so number is left as an
    // empty object.
    EXPECT_EQ(number.setMember("", "v").getCode(), QDError::eBadParameter);
    EXPECT_TRUE(number.isObject());
}

TEST(QDJsonValue, IsEmptyAndGetSize) {
    size_t size = 9;
    // A string is neither an object nor an array; the message reads "Not an object" in both cases.
    const QDResult notContainer = QDJsonValue("text").isEmpty();
    EXPECT_EQ(notContainer.getCode(), QDError::eBadFormat);
    EXPECT_EQ(firstLineBeforeLocation(notContainer), "Not an object");
    EXPECT_EQ(QDJsonValue("text").getSize(size).getCode(), QDError::eBadFormat);
    // A failed getSize leaves size at 9.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(QDJsonValue(QDJsonArrayTag{}).isEmpty().getCode(), QDStatus::eYes);
    const QDJsonValue list = parsed("[1,2]");
    EXPECT_EQ(list.isEmpty().getCode(), QDStatus::eNo);
    EXPECT_EQ(list.getSize(size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 2u);
}

TEST(QDJsonValue, EmptyValuesAnswerBadState) {
    // Both null pointers produce empty values, and the loop checks each of them against every
    // operation.
    const QDJsonValue fromNullWide(static_cast<const wchar_t*>(nullptr));
    const QDJsonValue fromNullText(static_cast<const char*>(nullptr));
    for (const QDJsonValue* empty : {&fromNullWide, &fromNullText}) {
        EXPECT_FALSE(empty->_isValid());
        EXPECT_FALSE(empty->isNull());
        bool flag = false;
        const QDResult get = empty->getBool(flag);
        EXPECT_EQ(get.getCode(), QDError::eBadState);
        // Getters name _impl in their message and isEmpty names _isValid, but both return
        // eBadState.
        EXPECT_EQ(firstLineBeforeLocation(get), "Parameter check \"_impl.get() != __null\" failed");
        EXPECT_EQ(firstLineBeforeLocation(empty->isEmpty()), "Parameter check \"_isValid()\" failed");
        QDString text("untouched");
        // The serializer refuses an empty value and leaves its output text untouched.
        const QDResult written = QDJsonSerializer::serialize(*empty, text);
        EXPECT_EQ(written.getCode(), QDError::eBadState);
        EXPECT_EQ(firstLineBeforeLocation(written), "Parameter check \"value._impl.get() != __null\" failed");
        EXPECT_STREQ(text.c_str(), "untouched");
        // Equality is false whenever either side is empty, even when a value is compared with
        // itself.
        EXPECT_FALSE(*empty == *empty);
    }

    // Adding an empty value to a container is refused.
    QDJsonValue array(QDJsonArrayTag{});
    // Adding an empty value fails the "item._isValid()" check with eBadParameter.
    EXPECT_EQ(array.addArrayItem(fromNullWide).getCode(), QDError::eBadParameter);

    // A setter gives it content.
    QDJsonValue filled(static_cast<const wchar_t*>(nullptr));
    // Any setter gives an empty value fresh content.
    EXPECT_EQ(filled.setInt32(4).getCode(), QDError::eNoError);
    EXPECT_TRUE(filled.isInt32());
}

TEST(QDJsonValue, WideTextBecomesUtf8) {
    const QDJsonValue value(L"\u00e9\u20ac\xD83D\xDE00");
    QDUTF8String bytes;
    ASSERT_EQ(value.getString(bytes).getCode(), QDError::eNoError);
    EXPECT_STREQ(bytes.c_str(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

    QDJsonValue object(QDJsonObjectTag{});
    // The wide key is stored as UTF-8 bytes, so the narrow lookup below finds it by those bytes.
    EXPECT_EQ(object.setMember(L"cl\u00e9", L"v").getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(object), "{\"cl\xC3\xA9\":\"v\"}");
    QDJsonValue member;
    EXPECT_EQ(object.getMember("cl\xC3\xA9", member).getCode(), QDError::eNoError);
}

TEST(QDJsonValue, SharingRules) {
    // getMember shares: a setter on the handed-out value changes the member.
    QDJsonValue object = parsed("{\"k\":null}");
    QDJsonValue member;
    // member shares the member's data, so setting it rewrites the object.
    ASSERT_EQ(object.getMember("k", member).getCode(), QDError::eNoError);
    EXPECT_EQ(member.setInt32(1).getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(object), "{\"k\":1}");

    // getArrayItem copies.
    QDJsonValue array = parsed("[null]");
    QDJsonValue item;
    // item is a copy, so setting it leaves the array unchanged.
    ASSERT_EQ(array.getArrayItem(0, item).getCode(), QDError::eNoError);
    EXPECT_EQ(item.setInt32(1).getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(array), "[null]");

    // Stored items and members are shares of the argument.
    QDJsonValue shared("before");
    // Both containers store shares of shared, so one setString changes both of them.
    EXPECT_EQ(array.addArrayItem(shared).getCode(), QDError::eNoError);
    EXPECT_EQ(object.setMember("s", shared).getCode(), QDError::eNoError);
    EXPECT_EQ(shared.setString("after").getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(array), "[null,\"after\"]");
    EXPECT_EQ(compactQDJson(object), "{\"k\":1,\"s\":\"after\"}");

    // Copies go one level deep: nested containers stay shared.
    QDJsonValue source = parsed("{\"list\":[]}");
    // The copy has its own top level, so adding extra leaves source unchanged, but list is a
    // shared nested container, so the 5 appears in source too.
    QDJsonValue copy(source);
    EXPECT_EQ(copy.setMember("extra", QDJsonValue(true)).getCode(), QDError::eNoError);
    QDJsonValue list;
    ASSERT_EQ(copy.getMember("list", list).getCode(), QDError::eNoError);
    EXPECT_EQ(list.addArrayItem(int32_t{5}).getCode(), QDError::eNoError);
    EXPECT_EQ(compactQDJson(source), "{\"list\":[5]}");

    QDJsonValue assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    EXPECT_FALSE(assigned < source);
    // In the ordering, null sorts before bool.
    EXPECT_TRUE(QDJsonValue() < QDJsonValue(false));
}

TEST(QDJsonValue, WipeStringsEmptiesEveryStringItShares) {
    QDJsonValue response = parsed(
        "{\"access_token\":\"a-token-long-enough-to-live-outside-the-string\",\"expires_in\":5,"
        "\"list\":[\"x\",true,null],\"nested\":{\"refresh_token\":\"r\"}}");
    QDJsonValue nested;
    ASSERT_EQ(response.getMember("nested", nested).getCode(), QDError::eNoError);
    // copy, holder and nested all share data with response, so the wipe through response reaches
    // every one of them; member names stay unchanged.
    const QDJsonValue copy(response);
    QDJsonValue holder(QDJsonArrayTag{});
    ASSERT_EQ(holder.addArrayItem(response).getCode(), QDError::eNoError);

    response.wipeStrings();

    const std::string wiped =
        "{\"access_token\":\"\",\"expires_in\":5,\"list\":[\"\",true,null],\"nested\":{\"refresh_token\":"
        "\"\"}}";
    EXPECT_EQ(compactQDJson(response), wiped);
    EXPECT_EQ(compactQDJson(copy), wiped);
    EXPECT_EQ(compactQDJson(holder), "[" + wiped + "]");
    EXPECT_EQ(compactQDJson(nested), "{\"refresh_token\":\"\"}");

    QDJsonValue scalar("secret");
    scalar.wipeStrings();
    EXPECT_EQ(compactQDJson(scalar), "\"\"");
    // Wiping an empty value does nothing and leaves it empty.
    QDJsonValue empty(static_cast<const char*>(nullptr));
    empty.wipeStrings();
    EXPECT_FALSE(empty._isValid());
}

TEST(QDJsonValue, SerializesCompactAndIndented) {
    const QDJsonValue value = parsed("{\"b\":{},\"a\":[1,\"x\"]}");
    QDUTF8String utf8;
    EXPECT_EQ(QDJsonSerializer::serialize(value, utf8).getCode(), QDError::eNoError);
    EXPECT_STREQ(utf8.c_str(), "{\"a\":[1,\"x\"],\"b\":{}}");

    QDString pretty;
    // With true and 2 each level is indented by two spaces, and members are written as name space
    // colon space; an empty object spans two lines.
    EXPECT_EQ(QDJsonSerializer::serialize(value, true, 2, pretty).getCode(), QDError::eNoError);
    EXPECT_STREQ(pretty.c_str(), "{\n  \"a\" : [\n    1,\n    \"x\"\n  ],\n  \"b\" : {\n  }\n}");
    // With false each level in the expected text is one tab, whatever the count passed.
    EXPECT_EQ(QDJsonSerializer::serialize(value, false, 8, utf8).getCode(), QDError::eNoError);
    EXPECT_STREQ(utf8.c_str(), "{\n\t\"a\" : [\n\t\t1,\n\t\t\"x\"\n\t],\n\t\"b\" : {\n\t}\n}");

    QDJsonValue again;
    // Indented output parses back to a value equal to the original.
    EXPECT_EQ(QDJsonParser::parse(pretty, again).getCode(), QDError::eNoError);
    EXPECT_TRUE(again == value);
}

}  // namespace
