/*
 * Tests the JsonValue handle and its data: ordering and equality across and within types, the
 * result codes of getters, object and array operations, which reads share data and which copy it,
 * one-level copies, and string wiping. A Recorder handler turns a traverse into a list of tokens,
 * one per handler call, so walk can compare a value's whole shape and visiting order with one
 * expected vector. Each test builds its own values and depends on no other test's state.
 */
#include "qdrt/json/JsonValue.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {
namespace {

// Records a walk as one token per call.
class Recorder : public IJsonContentHandler {
public:
    // One token per handler call, in call order. Number tokens name the handler called, so a
    // uint32 1 gives "u32 1" and an int32 1 gives "i32 1".
    std::vector<std::string> calls;

    void startArray() override { calls.push_back("["); }
    void endArray() override { calls.push_back("]"); }
    void startObject() override { calls.push_back("{"); }
    void endObject() override { calls.push_back("}"); }
    void objectKey(const std::string& key) override { calls.push_back("key " + key); }
    void nullValue() override { calls.push_back("null"); }
    void boolValue(bool value) override { calls.push_back(value ? "true" : "false"); }
    void int32Value(int32_t value) override { calls.push_back("i32 " + std::to_string(value)); }
    void uint32Value(uint32_t value) override { calls.push_back("u32 " + std::to_string(value)); }
    void int64Value(int64_t value) override { calls.push_back("i64 " + std::to_string(value)); }
    void uint64Value(uint64_t value) override { calls.push_back("u64 " + std::to_string(value)); }
    // std::to_string prints a double with six decimals, so 1.5 would record as "f64 1.500000".
    void doubleValue(double value) override { calls.push_back("f64 " + std::to_string(value)); }
    void stringValue(const std::string& value) override { calls.push_back("str " + value); }
};

// A fresh recorder for each call, so the tokens of two walks never mix.
std::vector<std::string> walk(const JsonValue& value) {
    Recorder recorder;
    value.traverse(recorder);
    return recorder.calls;
}

// The list below is strictly ascending. The double loop checks all 13 by 13 pairs for both < and
// ==, so a pair that compares equal or out of order fails, and the trace names its two indices.
TEST(JsonValue, TypesOrderNullBoolNumberStringArrayObject) {
    JsonValue nested(JsonArrayTag{});
    nested.append(JsonValue(int32_t{1}));
    // Inside a type: false sorts before true. Numbers of different kinds compare by value: -5 < 7
    // < 1e300. Strings compare by bytes, and a prefix comes first ("" < "a" < "ab"). An empty
    // array sorts before [1].
    const std::vector<JsonValue> ascending = {
        JsonValue(),
        JsonValue(false),
        JsonValue(true),
        JsonValue(int64_t{-5}),
        JsonValue(uint32_t{7}),
        JsonValue(1e300),
        JsonValue(""),
        JsonValue("a"),
        JsonValue("ab"),
        JsonValue("\xC3\xA9"),  // bytes compare unsigned: C3 sorts after every ASCII byte
        JsonValue(JsonArrayTag{}),
        nested,
        JsonValue(JsonObjectTag{}),
    };
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(::testing::Message() << i << " against " << j);
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
    }
}

// A uint32 5 and an int64 5 are equal, so members compare by numeric value and not by number kind.
// The second setMember on "k" replaces its value, and 5 < 6 puts a first.
TEST(JsonValue, ContainersCompareByContent) {
    JsonValue a(JsonObjectTag{});
    JsonValue b(JsonObjectTag{});
    a.setMember("k", JsonValue(uint32_t{5}));
    b.setMember("k", JsonValue(int64_t{5}));
    EXPECT_TRUE(a == b);
    b.setMember("k", JsonValue(int64_t{6}));
    EXPECT_TRUE(a < b);
    // A smaller key decides before any data.
    b.setMember("a", JsonValue(true));
    // b's members in key order begin with "a", and a's begin with "k".
    EXPECT_TRUE(b < a);

    JsonValue shortArray(JsonArrayTag{});
    JsonValue longArray(JsonArrayTag{});
    shortArray.append(JsonValue(int32_t{1}));
    longArray.append(JsonValue(int32_t{1}));
    longArray.append(JsonValue());
    // The first elements are equal and the shorter array ends first, so it sorts first.
    EXPECT_TRUE(shortArray < longArray);
    EXPECT_FALSE(shortArray == longArray);
}

// A handle built from an empty shared_ptr has no data. Both comparisons answer false, type
// predicates answer false, checks and getters answer eBadState, size is 0, isEmpty is true, and a
// walk makes no calls.
TEST(JsonValue, WithoutDataAnswersBadStateOrFalse) {
    const JsonValue none{std::shared_ptr<JsonValueData>()};
    const JsonValue other{std::shared_ptr<JsonValueData>()};
    EXPECT_FALSE(none == other);
    EXPECT_FALSE(none < other);
    EXPECT_FALSE(none.isNull());
    EXPECT_EQ(none.checkNull(), QDError::eBadState);
    bool flag = true;
    EXPECT_EQ(none.getBool(flag), QDError::eBadState);
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(walk(none).empty());

    // A container never takes a reference to nothing.
    JsonValue array(JsonArrayTag{});
    EXPECT_EQ(array.append(none), QDError::eBadParameter);
    JsonValue object(JsonObjectTag{});
    EXPECT_EQ(object.setMember("k", none), QDError::eBadParameter);
    // The rejected setMember left no member behind.
    EXPECT_EQ(object.getSize(), 0u);

    // A setter gives it data.
    JsonValue filled{std::shared_ptr<JsonValueData>()};
    EXPECT_EQ(filled.setInt32(3), QDError::eNoError);
    EXPECT_TRUE(filled.isInt32());
}

// A getter on the wrong type answers eBadFormat and leaves its output as it was, so i stays 9 and
// s keeps its old text.
TEST(JsonValue, GettersAnswerByType) {
    const JsonValue text("abc");
    std::string s = "old";
    int32_t i = 9;
    EXPECT_EQ(text.getInt32(i), QDError::eBadFormat);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(text.getString(s), QDError::eNoError);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(text.checkString(), QDError::eNoError);
    EXPECT_EQ(text.checkArray(), QDError::eBadFormat);

    // 3000000000 is above the int32 maximum 2147483647. getInt32 on it answers eTooLong, not
    // eBadFormat, and i is still untouched.
    const JsonValue number(uint32_t{3000000000u});
    EXPECT_EQ(number.getInt32(i), QDError::eTooLong);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(number.getString(s), QDError::eBadFormat);
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(number.isUInt32());
    EXPECT_FALSE(number.isInt32());
    // A scalar has size 0 and counts as empty.
    EXPECT_EQ(number.getSize(), 0u);
    EXPECT_TRUE(number.isEmpty());
}

TEST(JsonValue, ObjectMembersKeepKeyOrder) {
    JsonValue object(JsonObjectTag{});
    EXPECT_EQ(object.setMember("b", "2"), QDError::eNoError);
    EXPECT_EQ(object.setMember("a", JsonValue(int32_t{1})), QDError::eNoError);
    // Members are set as "b" then "a", but the walk visits "a" first, so members go in key order.
    // A const char* value is stored as a string ("str 2").
    EXPECT_EQ(walk(object), (std::vector<std::string>{"{", "key a", "i32 1", "key b", "str 2", "}"}));

    // getMemberNames replaces the set: the "stale" entry is gone.
    std::set<std::string> names = {"stale"};
    EXPECT_EQ(object.getMemberNames(names), QDError::eNoError);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));

    // An empty key is eBadParameter and a missing key is eNotFound. out keeps its int32 42 after
    // both.
    JsonValue out(int32_t{42});
    EXPECT_EQ(object.getMember("", out), QDError::eBadParameter);
    EXPECT_EQ(object.getMember("zz", out), QDError::eNotFound);
    EXPECT_TRUE(out.isInt32());
    EXPECT_EQ(object.removeMember(""), QDError::eBadParameter);
    // removeMember answers the statuses eYes and eNo rather than an error code. A second removal
    // of "a" finds nothing, and size 1 shows that only "b" remains.
    EXPECT_EQ(object.removeMember("zz"), QDStatus::eNo);
    EXPECT_EQ(object.removeMember("a"), QDStatus::eYes);
    EXPECT_EQ(object.removeMember("a"), QDStatus::eNo);
    EXPECT_EQ(object.setMember("b", nullptr), QDError::eBadParameter);
    EXPECT_EQ(object.getSize(), 1u);
}

// setMember on a string first turns it into an empty object and only then rejects the empty key,
// so the value ends as an object with no members. Member reads and removals on an array answer
// eBadFormat.
TEST(JsonValue, SetMemberMakesAnObjectBeforeCheckingTheKey) {
    JsonValue value("text");
    EXPECT_EQ(value.setMember("", JsonValue()), QDError::eBadParameter);
    EXPECT_TRUE(value.isObject());
    EXPECT_TRUE(value.isEmpty());

    JsonValue array(JsonArrayTag{});
    array.append("x");
    EXPECT_EQ(array.getMember("k", value), QDError::eBadFormat);
    EXPECT_EQ(array.removeMember("k"), QDError::eBadFormat);
}

// A null value rejects append with eBadFormat, but resize(3) turns it into an array of three
// nulls.
TEST(JsonValue, ArrayOperations) {
    JsonValue value;
    EXPECT_EQ(value.append(JsonValue(true)), QDError::eBadFormat);
    EXPECT_EQ(value.resize(3), QDError::eNoError);
    EXPECT_EQ(walk(value), (std::vector<std::string>{"[", "null", "null", "null", "]"}));

    // setElement does not grow the array: index 3 of three elements is eBadIndex. removeElement(0)
    // shifts the rest down, so [null, "one", null] becomes ["one", null], and index 2 is then out
    // of range.
    EXPECT_EQ(value.setElement(1, "one"), QDError::eNoError);
    EXPECT_EQ(value.setElement(3, "three"), QDError::eBadIndex);
    EXPECT_EQ(value.append(nullptr), QDError::eBadParameter);
    EXPECT_EQ(value.removeElement(0), QDError::eNoError);
    EXPECT_EQ(value.removeElement(2), QDError::eBadIndex);
    EXPECT_EQ(walk(value), (std::vector<std::string>{"[", "str one", "null", "]"}));

    // out is untouched when the index is out of range.
    JsonValue out("untouched");
    EXPECT_EQ(value.getElement(2, out), QDError::eBadIndex);
    EXPECT_TRUE(out.isString());
    EXPECT_EQ(value.getElement(0, out), QDError::eNoError);
    EXPECT_TRUE(out == JsonValue("one"));

    // clearElements keeps the array type, and resize(0) also empties the array.
    value.clearElements();
    EXPECT_TRUE(value.isArray());
    EXPECT_TRUE(value.isEmpty());
    value.append(JsonValue());
    EXPECT_FALSE(value.isEmpty());
    EXPECT_EQ(value.resize(0), QDError::eNoError);
    EXPECT_TRUE(value.isEmpty());
}

// getMember hands out a handle that shares the member's data, so setInt32 through it changes the
// object. getElement hands out a copy, so the same change leaves the array's element null.
TEST(JsonValue, MembersAreSharedAndElementsCopied) {
    JsonValue object(JsonObjectTag{});
    object.setMember("k", JsonValue());
    JsonValue member;
    ASSERT_EQ(object.getMember("k", member), QDError::eNoError);
    member.setInt32(1);
    JsonValue k;
    object.getMember("k", k);
    EXPECT_TRUE(k == JsonValue(int32_t{1}));

    JsonValue array(JsonArrayTag{});
    array.append(JsonValue());
    JsonValue element;
    ASSERT_EQ(array.getElement(0, element), QDError::eNoError);
    element.setInt32(1);
    array.getElement(0, element);
    EXPECT_TRUE(element.isNull());

    // Storing shares: a later change through the stored handle shows in the container.
    JsonValue item("before");
    array.append(item);
    item.setString("after");
    EXPECT_EQ(walk(array), (std::vector<std::string>{"[", "null", "str after", "]"}));
}

// The array is stored in holder as a share, so setBool on the array handle changes the shared data
// itself. holder's member "a" becomes true instead of ["x"].
TEST(JsonValue, SettersChangeSharedDataInPlace) {
    JsonValue array(JsonArrayTag{});
    array.append("x");
    JsonValue holder(JsonObjectTag{});
    holder.setMember("a", array);
    EXPECT_EQ(array.setBool(true), QDError::eNoError);
    JsonValue seen;
    holder.getMember("a", seen);
    EXPECT_TRUE(seen == JsonValue(true));
}

// The copy is a new object, so adding "extra" leaves source with one member. Its "list" member
// still refers to the same array, so the 7 appended through copy shows in source.
TEST(JsonValue, CopiesGoOneLevelDeep) {
    JsonValue source(JsonObjectTag{});
    source.setMember("list", JsonValue(JsonArrayTag{}));
    JsonValue copy(source);
    copy.setMember("extra", JsonValue(true));
    EXPECT_EQ(source.getSize(), 1u);

    JsonValue list;
    ASSERT_EQ(copy.getMember("list", list), QDError::eNoError);
    list.append(JsonValue(int32_t{7}));
    EXPECT_EQ(walk(source), (std::vector<std::string>{"{", "key list", "[", "i32 7", "]", "}"}));

    // Assigning a value to itself through a reference leaves it equal to source.
    JsonValue assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    const JsonValue& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned == source);
}

TEST(JsonValue, WipeStringsZeroesTheWholeBufferInPlace) {
    // Longer than any short-string buffer, then shortened: the old tail must go as well.
    JsonValueData data(std::string(64, 's'));
    // buffer and capacity are taken before the wipe. The checks then show that the same buffer is
    // kept, the string reads empty, and every capacity byte is zero, including those past "short".
    std::string* text = data.getString();
    text->assign("short");
    const char* buffer = text->data();
    const size_t capacity = text->capacity();
    data.wipeStrings();
    EXPECT_EQ(buffer, text->data());
    EXPECT_EQ("", *text);
    EXPECT_EQ(std::string(capacity, '\0'), std::string(buffer, capacity));

    // A member wiped through its object is wiped for the value it was stored from.
    JsonValue secret("secret");
    JsonValue object{JsonObjectTag{}};
    ASSERT_EQ(object.setMember("token", secret), QDError::eNoError);
    // setMember stored a share of secret's data, so a wipe through the object reaches secret too.
    object.wipeStrings();
    std::string after;
    ASSERT_EQ(secret.getString(after), QDError::eNoError);
    EXPECT_EQ("", after);
}

}  // namespace
}  // namespace foundation::json
