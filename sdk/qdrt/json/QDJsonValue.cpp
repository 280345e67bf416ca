/*
 * Implements the public QDJsonValue over a shared_ptr to a model JsonValue. Most methods check
 * that the handle exists, convert a key or text from its public string form into UTF-8 bytes, call
 * the model, and turn the model's code into a QDResult. A value can be without a handle: built
 * from a null text, from a failed wide conversion, or copied from such a value. Predicates and
 * comparisons then answer false, getters and container operations answer eBadState, and scalar,
 * string and empty-container setters first make a fresh null handle. Items read from a container
 * are moved into a handle of their own rather than copied.
 */
#include "qdrt/json/QDJsonValue.h"

#include <utility>

#include "qdrt/json/JsonValue.h"

using foundation::json::JsonValue;
using foundation::json::JsonValueData;

namespace {

// A code of the document model as a result: a failure is handed up with "Error returned" at the
// given location, a success (also eYes and eNo) is the plain code.
QDResult handedUp(QDResultCode code, const char* file, uint32_t line, const char* function) {
    QDResult result(code);
    if (result._isQDResultError()) {
        return QDResult(result, "Error returned", file, line, function);
    }
    return result;
}

// A model value, taken over without a copy, behind a handle of its own.
std::shared_ptr<JsonValue> adopt(JsonValue& value) {
    // The new handle starts without data. After the swap, value is the one without data and the
    // handle holds what value held, so the caller's temporary is left empty.
    auto handle = std::make_shared<JsonValue>(std::shared_ptr<JsonValueData>());
    handle->swap(value);
    return handle;
}

// Wide text (UTF-16 units) as UTF-8 bytes.
QDResult utf8FromWide(const wchar_t* text, std::string& out) {
    // Nothing is written to out unless the conversion succeeds; a failed assign is returned as it
    // is.
    QDUTF8String utf8;
    QD_RETURN_IF_ERROR(utf8.assign(text));
    out.assign(utf8.c_str(), utf8.getNumBytesUsed());
    return QDError::eNoError;
}

// The UTF-8 bytes of a key in any of its four forms.
QDResult keyBytes(const char* key, std::string& out) {
    // Only the pointer forms of a key can be null; the two string-object forms never fail.
    QD_CHECK_PARAMETER(key != __null);
    out = key;
    return QDError::eNoError;
}

QDResult keyBytes(const QDString& key, std::string& out) {
    out.assign(key.c_str(), key.getNumBytes());
    return QDError::eNoError;
}

QDResult keyBytes(const QDUTF8String& key, std::string& out) {
    out.assign(key.c_str(), key.getNumBytesUsed());
    return QDError::eNoError;
}

QDResult keyBytes(const wchar_t* key, std::string& out) {
    QD_CHECK_PARAMETER(key != __null);
    QD_RETURN_IF_ERROR(utf8FromWide(key, out));
    return QDError::eNoError;
}

}  // namespace

QDJsonValue::QDJsonValue() : _impl(std::make_shared<JsonValue>()) {}

QDJsonValue::QDJsonValue(QDJsonArrayTag)
    : _impl(std::make_shared<JsonValue>(foundation::json::JsonArrayTag{})) {}

QDJsonValue::QDJsonValue(QDJsonObjectTag)
    : _impl(std::make_shared<JsonValue>(foundation::json::JsonObjectTag{})) {}

QDJsonValue::QDJsonValue(bool value) : _impl(std::make_shared<JsonValue>(value)) {}

QDJsonValue::QDJsonValue(int32_t value) : _impl(std::make_shared<JsonValue>(value)) {}

QDJsonValue::QDJsonValue(uint32_t value) : _impl(std::make_shared<JsonValue>(value)) {}

QDJsonValue::QDJsonValue(int64_t value) : _impl(std::make_shared<JsonValue>(value)) {}

QDJsonValue::QDJsonValue(uint64_t value) : _impl(std::make_shared<JsonValue>(value)) {}

QDJsonValue::QDJsonValue(double value) : _impl(std::make_shared<JsonValue>(value)) {}

// A QDString holds UTF-8 already: its bytes are the string, and nothing can fail.
QDJsonValue::QDJsonValue(const QDString& text)
    : _impl(std::make_shared<JsonValue>(std::string(text.c_str(), text.getNumBytes()))) {}

QDJsonValue::QDJsonValue(const QDUTF8String& text) : _impl(std::make_shared<JsonValue>(text.c_str())) {}

// A null text leaves _impl empty, and isNull on such a value answers false.
QDJsonValue::QDJsonValue(const char* text) {
    if (text != nullptr) {
        _impl = std::make_shared<JsonValue>(text);
    }
}

// A null text and a failed conversion both leave the value without a handle. The conversion's
// error is dropped, not reported.
QDJsonValue::QDJsonValue(const wchar_t* text) {
    std::string utf8;
    if (text != nullptr && !utf8FromWide(text, utf8)._isQDResultError()) {
        _impl = std::make_shared<JsonValue>(utf8);
    }
}

// A copy never shares the handle: a new JsonValue is built from other's model value, one level
// deep. Members added to the copy therefore don't appear in other, while nested containers are
// still shared. A copy of a value without a handle has no handle either.
QDJsonValue::QDJsonValue(const QDJsonValue& other)
    : _impl(other._impl ? std::make_shared<JsonValue>(*other._impl) : nullptr) {}

// Copy, then swap: the old handle leaves with copy when it goes out of scope.
QDJsonValue& QDJsonValue::operator=(const QDJsonValue& other) {
    if (this != &other) {
        QDJsonValue copy(other);
        swap(copy);
    }
    return *this;
}

QDJsonValue::~QDJsonValue() = default;

// Without a handle the value is of no type, so even isNull answers false.
bool QDJsonValue::isNull() const {
    return _impl && _impl->isNull();
}

bool QDJsonValue::isBool() const {
    return _impl && _impl->isBool();
}

bool QDJsonValue::isNumber() const {
    return _impl && _impl->isNumber();
}

bool QDJsonValue::isInt32() const {
    return _impl && _impl->isInt32();
}

bool QDJsonValue::isUInt32() const {
    return _impl && _impl->isUInt32();
}

bool QDJsonValue::isInt64() const {
    return _impl && _impl->isInt64();
}

bool QDJsonValue::isUInt64() const {
    return _impl && _impl->isUInt64();
}

bool QDJsonValue::isDouble() const {
    return _impl && _impl->isDouble();
}

bool QDJsonValue::isString() const {
    return _impl && _impl->isString();
}

bool QDJsonValue::isArray() const {
    return _impl && _impl->isArray();
}

bool QDJsonValue::isObject() const {
    return _impl && _impl->isObject();
}

// Each getter checks for a handle, then hands the model's code up. Per the tests, the model writes
// out only on success.
QDResult QDJsonValue::getBool(bool& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getBool(out), QD_LOCATION);
}

QDResult QDJsonValue::getInt32(int32_t& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getInt32(out), QD_LOCATION);
}

QDResult QDJsonValue::getUInt32(uint32_t& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getUInt32(out), QD_LOCATION);
}

QDResult QDJsonValue::getInt64(int64_t& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getInt64(out), QD_LOCATION);
}

QDResult QDJsonValue::getUInt64(uint64_t& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getUInt64(out), QD_LOCATION);
}

QDResult QDJsonValue::getDouble(double& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->getDouble(out), QD_LOCATION);
}

// The bytes go into a local string, so out is assigned only after the model has answered with a
// string.
QDResult QDJsonValue::getString(QDString& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    std::string bytes;
    const QDResultCode code = _impl->getString(bytes);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out.assign(bytes.c_str(), bytes.size()));
    return QDError::eNoError;
}

QDResult QDJsonValue::getString(QDUTF8String& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    std::string bytes;
    const QDResultCode code = _impl->getString(bytes);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out._assign(bytes.c_str(), SIZE_MAX, bytes.size()));
    return QDError::eNoError;
}

// The numeric and bool setters change the model value in place. Handles that share that data, such
// as one from getMember, see the new value.
QDResult QDJsonValue::setBool(bool value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setBool(value);
}

QDResult QDJsonValue::setInt32(int32_t value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setInt32(value);
}

QDResult QDJsonValue::setUInt32(uint32_t value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setUInt32(value);
}

QDResult QDJsonValue::setInt64(int64_t value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setInt64(value);
}

QDResult QDJsonValue::setUInt64(uint64_t value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setUInt64(value);
}

QDResult QDJsonValue::setDouble(double value) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setDouble(value);
}

// Every setString overload reduces its text to UTF-8 bytes and goes through setText.
QDResult QDJsonValue::setString(const QDString& value) {
    return setText(std::string(value.c_str(), value.getNumBytes()));
}

QDResult QDJsonValue::setString(const QDUTF8String& value) {
    return setText(value.c_str());
}

QDResult QDJsonValue::setString(const char* value) {
    QD_CHECK_PARAMETER(value != __null);
    return setText(value);
}

// The wide text is converted before any handle is made, so a failed conversion leaves the value as
// it was.
QDResult QDJsonValue::setString(const wchar_t* value) {
    QD_CHECK_PARAMETER(value != __null);
    std::string utf8;
    QD_RETURN_IF_ERROR(utf8FromWide(value, utf8));
    return setText(std::move(utf8));
}

// item starts without data so that getElement can fill it. On success it is moved into a new
// handle that replaces out's; on failure out keeps its old handle.
QDResult QDJsonValue::getArrayItem(size_t index, QDJsonValue& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    JsonValue item{std::shared_ptr<JsonValueData>()};
    const QDResultCode code = _impl->getElement(index, item);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    out._impl = adopt(item);
    return QDError::eNoError;
}

// With a handle, the model's clearElements runs on the existing data in place, where sharers see
// it. Without one, a new empty array is made.
QDResult QDJsonValue::setEmptyArray() {
    if (_impl) {
        _impl->clearElements();
    } else {
        _impl = std::make_shared<JsonValue>(foundation::json::JsonArrayTag{});
    }
    return QDError::eNoError;
}

// Both values need handles. Per the tests, append stores a share of item's data, so later changes
// through item show in the array.
QDResult QDJsonValue::addArrayItem(const QDJsonValue& item) {
    QD_CHECK_STATE(_impl.get() != __null);
    QD_CHECK_PARAMETER(item._isValid());
    return handedUp(_impl->append(*item._impl), QD_LOCATION);
}

// The null check comes first, so QDJsonValue(value) gets a handle and passes the item check in the
// overload it calls.
QDResult QDJsonValue::addArrayItem(const char* value) {
    QD_CHECK_PARAMETER(value != __null);
    QD_RETURN_IF_ERROR(addArrayItem(QDJsonValue(value)));
    return QDError::eNoError;
}

// setString converts the wide text, and a failed conversion returns before the array is touched.
QDResult QDJsonValue::addArrayItem(const wchar_t* value) {
    QD_CHECK_PARAMETER(value != __null);
    QDJsonValue item;
    QD_RETURN_IF_ERROR(item.setString(value));
    QD_RETURN_IF_ERROR(addArrayItem(item));
    return QDError::eNoError;
}

QDResult QDJsonValue::setArrayItem(size_t index, const QDJsonValue& item) {
    QD_CHECK_STATE(_impl.get() != __null);
    QD_CHECK_PARAMETER(item._isValid());
    return handedUp(_impl->setElement(index, *item._impl), QD_LOCATION);
}

QDResult QDJsonValue::setArrayItem(size_t index, const char* value) {
    QD_CHECK_PARAMETER(value != __null);
    QD_RETURN_IF_ERROR(setArrayItem(index, QDJsonValue(value)));
    return QDError::eNoError;
}

QDResult QDJsonValue::setArrayItem(size_t index, const wchar_t* value) {
    QD_CHECK_PARAMETER(value != __null);
    QDJsonValue item;
    QD_RETURN_IF_ERROR(item.setString(value));
    QD_RETURN_IF_ERROR(setArrayItem(index, item));
    return QDError::eNoError;
}

// Range checks are the model's: removing index 2 of a two-element array answers eBadIndex.
QDResult QDJsonValue::removeArrayItem(size_t index) {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->removeElement(index), QD_LOCATION);
}

// Per the tests, resizing a null value turns it into an array of count nulls.
QDResult QDJsonValue::setArraySize(size_t count) {
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->resize(count), QD_LOCATION);
}

QDResult QDJsonValue::getMember(const char* key, QDJsonValue& out) const {
    return getMemberAt(key, out);
}

QDResult QDJsonValue::getMember(const QDString& key, QDJsonValue& out) const {
    return getMemberAt(key, out);
}

QDResult QDJsonValue::getMember(const QDUTF8String& key, QDJsonValue& out) const {
    return getMemberAt(key, out);
}

QDResult QDJsonValue::getMember(const wchar_t* key, QDJsonValue& out) const {
    return getMemberAt(key, out);
}

// The model returns keys in a std::set, so they arrive in byte order, and each is inserted at the
// end in that order. The names are built locally and swapped in, so out is replaced, old entries
// included, only after every key has converted.
QDResult QDJsonValue::getMemberNames(NameSet& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    std::set<std::string> keys;
    const QDResultCode code = _impl->getMemberNames(keys);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    NameSet names;
    for (const std::string& key : keys) {
        QDString name;
        QD_RETURN_IF_ERROR(name.assign(key.c_str(), key.size()));
        names.insert(names.end(), std::move(name));
    }
    out.swap(names);
    return QDError::eNoError;
}

QDResult QDJsonValue::getMemberNames(UTF8NameSet& out) const {
    QD_CHECK_STATE(_impl.get() != __null);
    std::set<std::string> keys;
    const QDResultCode code = _impl->getMemberNames(keys);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    UTF8NameSet names;
    for (const std::string& key : keys) {
        QDUTF8String name;
        QD_RETURN_IF_ERROR(name._assign(key.c_str(), SIZE_MAX, key.size()));
        names.insert(names.end(), std::move(name));
    }
    out.swap(names);
    return QDError::eNoError;
}

// Each key form goes through the setMemberAt template, and each text-value form through
// setTextMemberAt.
QDResult QDJsonValue::setMember(const char* key, const QDJsonValue& value) {
    return setMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDString& key, const QDJsonValue& value) {
    return setMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDUTF8String& key, const QDJsonValue& value) {
    return setMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const wchar_t* key, const QDJsonValue& value) {
    return setMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const char* key, const char* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDString& key, const char* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDUTF8String& key, const char* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const wchar_t* key, const char* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const char* key, const wchar_t* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDString& key, const wchar_t* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const QDUTF8String& key, const wchar_t* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::setMember(const wchar_t* key, const wchar_t* value) {
    return setTextMemberAt(key, value);
}

QDResult QDJsonValue::removeMember(const char* key) {
    return removeMemberAt(key);
}

QDResult QDJsonValue::removeMember(const QDString& key) {
    return removeMemberAt(key);
}

QDResult QDJsonValue::removeMember(const QDUTF8String& key) {
    return removeMemberAt(key);
}

QDResult QDJsonValue::removeMember(const wchar_t* key) {
    return removeMemberAt(key);
}

QDResult QDJsonValue::setEmptyObject() {
    if (_impl) {
        _impl->clearMembers();
    } else {
        _impl = std::make_shared<JsonValue>(foundation::json::JsonObjectTag{});
    }
    return QDError::eNoError;
}

// Only an array or object gives an answer, and the statuses eYes and eNo are that answer. Any
// other type gets the "Not an object" message, arrays excepted.
QDResult QDJsonValue::isEmpty() const {
    QD_CHECK_STATE(_isValid());
    if (!_impl->isObject() && !_impl->isArray()) {
        return QDResult(QDError::eBadFormat, "Not an object", QD_LOCATION);
    }
    return _impl->isEmpty() ? QDStatus::eYes : QDStatus::eNo;
}

// out is written only for an array or object.
QDResult QDJsonValue::getSize(size_t& out) const {
    QD_CHECK_STATE(_isValid());
    if (!_impl->isObject() && !_impl->isArray()) {
        return QDResult(QDError::eBadFormat, "Not an object", QD_LOCATION);
    }
    out = _impl->getSize();
    return QDError::eNoError;
}

// Without a handle there are no strings, so the call does nothing.
void QDJsonValue::wipeStrings() {
    if (_impl) {
        _impl->wipeStrings();
    }
}

// A value without a handle is equal to nothing, itself included, and orders before nothing.
bool QDJsonValue::operator==(const QDJsonValue& other) const {
    return _impl && other._impl && *_impl == *other._impl;
}

bool QDJsonValue::operator<(const QDJsonValue& other) const {
    return _impl && other._impl && *_impl < *other._impl;
}

// Takes the given handle as it is, a null one included.
QDJsonValue::QDJsonValue(std::shared_ptr<JsonValue> impl) : _impl(std::move(impl)) {}

// The key is converted before the handle is checked, so a null pointer key is eBadParameter even
// on a value without a handle. member starts without data. Per the tests it receives a share of
// the member's data, so setters on out change the object's member.
template <typename Key>
QDResult QDJsonValue::getMemberAt(const Key& key, QDJsonValue& out) const {
    std::string bytes;
    QD_RETURN_IF_ERROR(keyBytes(key, bytes));
    QD_CHECK_STATE(_impl.get() != __null);
    JsonValue member{std::shared_ptr<JsonValueData>()};
    const QDResultCode code = _impl->getMember(bytes, member);
    if (code != QDError::eNoError) {
        return handedUp(code, QD_LOCATION);
    }
    out._impl = adopt(member);
    return QDError::eNoError;
}

// Checks run in this order: the key, then this value's handle, then value's handle, and the first
// failure is returned. Per the tests, the model replaces any member with the same key, and a
// non-object becomes an empty object before the key is checked.
template <typename Key>
QDResult QDJsonValue::setMemberAt(const Key& key, const QDJsonValue& value) {
    std::string bytes;
    QD_RETURN_IF_ERROR(keyBytes(key, bytes));
    QD_CHECK_STATE(_impl.get() != __null);
    QD_CHECK_PARAMETER(value._isValid());
    return handedUp(_impl->setMember(bytes, *value._impl), QD_LOCATION);
}

template <typename Key, typename Text>
QDResult QDJsonValue::setTextMemberAt(const Key& key, const Text* value) {
    // The text is checked and converted before the key is looked at.
    QD_CHECK_PARAMETER(value != __null);
    // item is a fresh null value with a handle, so setString only converts and stores. A
    // conversion failure returns before this value is touched.
    QDJsonValue item;
    QD_RETURN_IF_ERROR(item.setString(value));
    QD_RETURN_IF_ERROR(setMemberAt(key, item));
    return QDError::eNoError;
}

// The model's eYes for a removed member and eNo for a missing key are not errors, so handedUp
// passes them through as plain results.
template <typename Key>
QDResult QDJsonValue::removeMemberAt(const Key& key) {
    std::string bytes;
    QD_RETURN_IF_ERROR(keyBytes(key, bytes));
    QD_CHECK_STATE(_impl.get() != __null);
    return handedUp(_impl->removeMember(bytes), QD_LOCATION);
}

// Without a handle, a null model value is made first; the string is then set on it in place.
QDResult QDJsonValue::setText(std::string&& text) {
    if (!_impl) {
        _impl = std::make_shared<JsonValue>();
    }
    return _impl->setString(text);
}
