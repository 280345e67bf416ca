// QDJsonValue: the runtime's JSON value as the rest of the library sees it, a handle on one value
// of the document model (foundation::json) whose operations report QDResult values and which takes
// and gives text as QDString, QDUTF8String, narrow C text or wide text.
//
// Copies and assignments copy one level (nested containers stay shared); storing a value as an
// array item or member shares its data, getMember hands out a value sharing the member, and
// getArrayItem a one-level copy of the item. A value is empty (no content) only when its QDString
// or wide-text constructor could not convert the text; an empty value answers false or 2035
// (eBadState) until a setter, setEmptyArray, setEmptyObject, assignment, swap or parse fills it.
//
// No locks: a value and every value sharing its data is used by one thread at a time; only the
// share counts are atomic. Nothing here logs or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

namespace foundation::json {
class JsonValue;
}

// Select the constructors that make an empty array or an empty object.
struct QDJsonArrayTag {};
struct QDJsonObjectTag {};

// The ascending byte order of member names, for the name sets of getMemberNames.
struct QDJsonNameOrder {
    template <typename Text>
    bool operator()(const Text& a, const Text& b) const {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

class QDJsonValue {
public:
    using NameSet = std::set<QDString, QDJsonNameOrder>;
    using UTF8NameSet = std::set<QDUTF8String, QDJsonNameOrder>;

    // Null.
    QDJsonValue();
    QDJsonValue(QDJsonArrayTag);   // NOLINT(google-explicit-constructor): tags select the kind
    QDJsonValue(QDJsonObjectTag);  // NOLINT(google-explicit-constructor)
    // Each argument gives a value of its kind; numbers keep the kind they are given as.
    QDJsonValue(bool value);      // NOLINT(google-explicit-constructor): values convert as in JSON
    QDJsonValue(int32_t value);   // NOLINT(google-explicit-constructor)
    QDJsonValue(uint32_t value);  // NOLINT(google-explicit-constructor)
    QDJsonValue(int64_t value);   // NOLINT(google-explicit-constructor)
    QDJsonValue(uint64_t value);  // NOLINT(google-explicit-constructor)
    QDJsonValue(double value);    // NOLINT(google-explicit-constructor)
    // A string of the text's UTF-8 bytes; the value is empty when the conversion fails.
    QDJsonValue(const QDString& text);  // NOLINT(google-explicit-constructor)
    // A string of the bytes up to the first NUL.
    QDJsonValue(const QDUTF8String& text);  // NOLINT(google-explicit-constructor)
    // A string of the bytes up to the first NUL; a null pointer gives an empty value.
    QDJsonValue(const char* text);  // NOLINT(google-explicit-constructor)
    // A string of the wide text converted to UTF-8; a null pointer or a failed conversion gives an
    // empty value.
    QDJsonValue(const wchar_t* text);  // NOLINT(google-explicit-constructor)
    // A one-level copy (an empty value copies as empty).
    QDJsonValue(const QDJsonValue& other);
    // A one-level copy of other's content; assignment to itself does nothing.
    QDJsonValue& operator=(const QDJsonValue& other);
    virtual ~QDJsonValue();

    // Kind tests of the stored value; all false for an empty value. A number tests true only for
    // the kind it was stored as (a 5 stored as uint32 is not isInt32).
    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    bool isInt32() const;
    bool isUInt32() const;
    bool isInt64() const;
    bool isUInt64() const;
    bool isDouble() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;
    // Whether the value has content.
    bool _isValid() const { return _impl != nullptr; }

    // 2035 for an empty value; 2017 (eBadFormat) when the kind differs; 2033 (eTooLong) when the
    // number does not fit the integer type or is a double asked for as an integer; a failed
    // conversion into the output string is returned. out is unchanged on every failure.
    QDResult getBool(bool& out) const;
    QDResult getInt32(int32_t& out) const;
    QDResult getUInt32(uint32_t& out) const;
    QDResult getInt64(int64_t& out) const;
    QDResult getUInt64(uint64_t& out) const;
    QDResult getDouble(double& out) const;
    QDResult getString(QDString& out) const;
    QDResult getString(QDUTF8String& out) const;

    // Each replaces whatever the value held, of any kind, by the new scalar (an empty value gets
    // fresh content). Text: a null pointer is 2005 "value != __null"; a failed conversion is returned.
    QDResult setBool(bool value);
    QDResult setInt32(int32_t value);
    QDResult setUInt32(uint32_t value);
    QDResult setInt64(int64_t value);
    QDResult setUInt64(uint64_t value);
    QDResult setDouble(double value);
    QDResult setString(const QDString& value);
    QDResult setString(const QDUTF8String& value);
    QDResult setString(const char* value);
    QDResult setString(const wchar_t* value);

    // Arrays. 2035 for an empty value; 2017 when the value is not an array; 2016 (eBadIndex) for an
    // index not below the item count. Text items: a null pointer is 2005 "value != __null", checked
    // first. An item without content is 2005 "item._isValid()".
    // out becomes a one-level copy of the item.
    QDResult getArrayItem(size_t index, QDJsonValue& out) const;
    // The value becomes an empty array whatever it held; always 2000.
    QDResult setEmptyArray();
    // Appends a share of the item (never converts the value into an array).
    QDResult addArrayItem(const QDJsonValue& item);
    QDResult addArrayItem(const char* item);
    QDResult addArrayItem(const wchar_t* item);
    template <typename T>
    QDResult addArrayItem(const T& item) {
        QD_RETURN_IF_ERROR(addArrayItem(QDJsonValue(item)));
        return QDError::eNoError;
    }
    // Replaces the item at index by a share of the given one; never adds.
    QDResult setArrayItem(size_t index, const QDJsonValue& item);
    QDResult setArrayItem(size_t index, const char* item);
    QDResult setArrayItem(size_t index, const wchar_t* item);
    template <typename T>
    QDResult setArrayItem(size_t index, const T& item) {
        QD_RETURN_IF_ERROR(setArrayItem(index, QDJsonValue(item)));
        return QDError::eNoError;
    }
    // The later items move down by one.
    QDResult removeArrayItem(size_t index);
    // A value that is not an array first becomes an empty array (its content dropped); then items
    // are cut from the end, or null items added, until there are count. 2035 for an empty value.
    QDResult setArraySize(size_t count);

    // Objects. Keys are UTF-8 bytes (QDString and wide keys are converted first, a failure returned);
    // a null key is 2005 "key != __null". 2035 for an empty value; 2017 when not an object; 2005 for
    // an empty key.
    // getMember: 2008 (eNotFound) when absent; else out shares the member (a setter on out changes
    // the member in its object).
    QDResult getMember(const char* key, QDJsonValue& out) const;
    QDResult getMember(const QDString& key, QDJsonValue& out) const;
    QDResult getMember(const QDUTF8String& key, QDJsonValue& out) const;
    QDResult getMember(const wchar_t* key, QDJsonValue& out) const;
    // Reads the member, then its content with the getter for T (getString, getUInt32, ...); the
    // first failure is returned.
    template <typename Key, typename T>
    QDResult getMember(const Key& key, T& out) const {
        QDJsonValue member;
        QD_RETURN_IF_ERROR(getMember(key, member));
        QD_RETURN_IF_ERROR(member.get(out));
        return QDError::eNoError;
    }
    // The set is replaced by all keys in ascending byte order.
    QDResult getMemberNames(NameSet& out) const;
    QDResult getMemberNames(UTF8NameSet& out) const;
    // A null text value is 2005 "value != __null", tested before the key. A value that is not an
    // object first becomes an empty object (its content dropped); then an empty key is 2005;
    // else the member is inserted, or replaced, as a share of the given value.
    QDResult setMember(const char* key, const QDJsonValue& value);
    QDResult setMember(const QDString& key, const QDJsonValue& value);
    QDResult setMember(const QDUTF8String& key, const QDJsonValue& value);
    QDResult setMember(const wchar_t* key, const QDJsonValue& value);
    QDResult setMember(const char* key, const char* value);
    QDResult setMember(const QDString& key, const char* value);
    QDResult setMember(const QDUTF8String& key, const char* value);
    QDResult setMember(const wchar_t* key, const char* value);
    QDResult setMember(const char* key, const wchar_t* value);
    QDResult setMember(const QDString& key, const wchar_t* value);
    QDResult setMember(const QDUTF8String& key, const wchar_t* value);
    QDResult setMember(const wchar_t* key, const wchar_t* value);
    // 1001 (QDStatus::eYes) when the member was removed, 1000 (eNo) when there was none.
    QDResult removeMember(const char* key);
    QDResult removeMember(const QDString& key);
    QDResult removeMember(const QDUTF8String& key);
    QDResult removeMember(const wchar_t* key);
    // The value becomes an empty object whatever it held; always 2000.
    QDResult setEmptyObject();

    // 2035 "_isValid()" for an empty value; 2017 "Not an object" for a value that is neither an
    // object nor an array; else eYes when it has no members or items, eNo otherwise.
    QDResult isEmpty() const;
    // The same checks; then out is the number of members or items.
    QDResult getSize(size_t& out) const;

    // Zeroes in place every string of the value and of everything it shares (its nested values, and
    // so the members handed out of it and the slots it was stored in) and leaves each one empty, for
    // values that held secrets; member names stay. Nothing for an empty value.
    void wipeStrings();

    // Exchanges the two handles.
    void swap(QDJsonValue& other) { _impl.swap(other._impl); }

    // False when either side is empty; else the model's equality and order (kinds ordered null,
    // bool, number, string, array, object, then by content).
    bool operator==(const QDJsonValue& other) const;
    bool operator<(const QDJsonValue& other) const;

private:
    friend class QDJsonParser;
    friend class QDJsonSerializer;

    explicit QDJsonValue(std::shared_ptr<foundation::json::JsonValue> impl);

    // The getters by output type, for the getMember template.
    QDResult get(bool& out) const { return getBool(out); }
    QDResult get(int32_t& out) const { return getInt32(out); }
    QDResult get(uint32_t& out) const { return getUInt32(out); }
    QDResult get(int64_t& out) const { return getInt64(out); }
    QDResult get(uint64_t& out) const { return getUInt64(out); }
    QDResult get(double& out) const { return getDouble(out); }
    QDResult get(QDString& out) const { return getString(out); }
    QDResult get(QDUTF8String& out) const { return getString(out); }

    // The object operations behind the four key forms (const char*, QDString, QDUTF8String,
    // const wchar_t*): the key is turned into UTF-8 bytes first.
    template <typename Key>
    QDResult getMemberAt(const Key& key, QDJsonValue& out) const;
    template <typename Key>
    QDResult setMemberAt(const Key& key, const QDJsonValue& value);
    template <typename Key, typename Text>
    QDResult setTextMemberAt(const Key& key, const Text* value);
    template <typename Key>
    QDResult removeMemberAt(const Key& key);
    QDResult setText(std::string&& text);

    // Shared with no one but the values getMember hands out; null for an empty value.
    std::shared_ptr<foundation::json::JsonValue> _impl;
};
