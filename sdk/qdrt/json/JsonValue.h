// A handle on shared JSON value data: the document model's value as its reader, its formatter and
// QDJsonValue see it. Setters change the data in place, so every handle, array slot and object
// member sharing that data sees the change. Storing a value into a container shares its data;
// reading an array element copies one level; reading an object member shares.
//
// Every constructor creates data except the sharing one given a null pointer: such a value has no
// data and answers 2035 (eBadState) or false. No locks: a value and everything sharing its data
// is used by one thread at a time; only the reference counts are atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/JsonNumber.h"
#include "qdrt/json/JsonValueData.h"

namespace foundation::json {

class IJsonContentHandler;
class JsonArray;
class JsonObject;

// Select the constructors that make an empty array or an empty object.
struct JsonArrayTag {};
struct JsonObjectTag {};

class JsonValue {
public:
    // Null.
    JsonValue();
    explicit JsonValue(JsonArrayTag);
    explicit JsonValue(JsonObjectTag);
    explicit JsonValue(bool value);
    explicit JsonValue(int32_t value);
    explicit JsonValue(uint32_t value);
    explicit JsonValue(int64_t value);
    explicit JsonValue(uint64_t value);
    explicit JsonValue(double value);
    // The text up to its terminating zero; text must not be null.
    explicit JsonValue(const char* text);
    explicit JsonValue(const std::string& text);
    // Shares data (a null pointer gives a value without data).
    explicit JsonValue(std::shared_ptr<JsonValueData> data);
    // A one-level copy of other's data (none when other has none).
    JsonValue(const JsonValue& other);
    // A one-level copy of other's data, swapped in; assigning a value to itself does nothing.
    JsonValue& operator=(const JsonValue& other);
    ~JsonValue();

    void swap(JsonValue& other) { data.swap(other.data); }

    // Type and number-kind tests; false without data.
    bool isNull() const { return is(JsonValueData::kNull); }
    bool isBool() const { return is(JsonValueData::kBool); }
    bool isNumber() const { return is(JsonValueData::kNumber); }
    bool isString() const { return is(JsonValueData::kString); }
    bool isArray() const { return is(JsonValueData::kArray); }
    bool isObject() const { return is(JsonValueData::kObject); }
    bool isInt32() const;
    bool isUInt32() const;
    bool isInt64() const;
    bool isUInt64() const;
    bool isDouble() const;

    // 2000 when the type matches, 2017 (eBadFormat) when not, 2035 (eBadState) without data.
    QDResultCode checkNull() const { return check(JsonValueData::kNull); }
    QDResultCode checkBool() const { return check(JsonValueData::kBool); }
    QDResultCode checkNumber() const { return check(JsonValueData::kNumber); }
    QDResultCode checkString() const { return check(JsonValueData::kString); }
    QDResultCode checkArray() const { return check(JsonValueData::kArray); }
    QDResultCode checkObject() const { return check(JsonValueData::kObject); }

    // 2035 without data; 2017 unless the type matches; the number getters then answer as
    // JsonNumber's (2000, or 2033 eTooLong when the number does not fit). out is untouched on failure.
    QDResultCode getBool(bool& out) const;
    QDResultCode getInt32(int32_t& out) const;
    QDResultCode getUInt32(uint32_t& out) const;
    QDResultCode getInt64(int64_t& out) const;
    QDResultCode getUInt64(uint64_t& out) const;
    QDResultCode getDouble(double& out) const;
    QDResultCode getString(std::string& out) const;

    // Each replaces type and content in place, whatever the data held (a container is dropped);
    // without data, new data is made. Always 2000. setString needs a non-null text.
    QDResultCode setBool(bool value);
    QDResultCode setInt32(int32_t value);
    QDResultCode setUInt32(uint32_t value);
    QDResultCode setInt64(int64_t value);
    QDResultCode setUInt64(uint64_t value);
    QDResultCode setDouble(double value);
    QDResultCode setNumber(const JsonNumber& value);
    QDResultCode setString(const char* value);
    QDResultCode setString(const std::string& value);

    // Arrays. 2035 without data; 2017 unless an array; 2016 (eBadIndex) for an index not below the
    // size. Text items: 2005 (eBadParameter) for a null pointer, checked first. An item without data
    // is refused with 2005 (a container never holds a null reference).
    // getElement: out receives a one-level copy of the element.
    QDResultCode getElement(size_t index, JsonValue& out) const;
    // append and setElement: the slot shares the item's data.
    QDResultCode append(const JsonValue& item);
    QDResultCode append(const char* item);
    QDResultCode append(const std::string& item);
    QDResultCode setElement(size_t index, const JsonValue& item);
    QDResultCode setElement(size_t index, const char* item);
    QDResultCode setElement(size_t index, const std::string& item);
    QDResultCode removeElement(size_t index);
    // These two first make the value an array (below), then resize or empty it; 2000.
    QDResultCode resize(size_t count);
    void clearElements();

    // Objects. 2035 without data; 2017 unless an object; 2005 for an empty key.
    // getMember: 2008 (eNotFound) when absent; else out shares the member's data (setters on out
    // change the member).
    QDResultCode getMember(const std::string& key, JsonValue& out) const;
    QDResultCode getMemberNames(std::set<std::string>& out) const;
    // setMember first makes the value an object (below), then checks the key; the member shares the
    // value's data (inserted or replaced). A null text is 2005 before anything else; a value without
    // data is refused with 2005.
    QDResultCode setMember(const std::string& key, const JsonValue& value);
    QDResultCode setMember(const std::string& key, const char* text);
    // 1001 (QDStatus::eYes) when removed, 1000 (eNo) when absent.
    QDResultCode removeMember(const std::string& key);
    void clearMembers();

    // Element or member count; 0 for any other type and without data.
    size_t getSize() const;
    // Whether a container has no elements or members; true for every other type and without data.
    bool isEmpty() const;

    // Walks the data; does nothing without data.
    void traverse(IJsonContentHandler& handler) const;
    // Zeroes and empties every string of the data and of what it shares (JsonValueData::wipeStrings);
    // does nothing without data.
    void wipeStrings();

    // False when either side has no data; else the data's comparison (types ordered null, bool,
    // number, string, array, object, then by content).
    friend bool operator==(const JsonValue& a, const JsonValue& b);
    friend bool operator<(const JsonValue& a, const JsonValue& b);

private:
    bool is(JsonValueData::Type type) const { return data && data->getType() == type; }
    QDResultCode check(JsonValueData::Type type) const;
    std::optional<JsonNumber> number() const;
    QDResultCode setScalar(JsonValueData&& value);
    // Making a value an array (object): without data, null data is made first; data of another type
    // gets an empty array (object) in place, which every holder sees; an array (object) stays as it is.
    JsonArray& makeArray();
    JsonObject& makeObject();
    // The container behind data already checked to be an array or object.
    JsonArray& array() const;
    JsonObject& object() const;

    std::shared_ptr<JsonValueData> data;  // shared with every holder; null only for "no data"
};

}  // namespace foundation::json
