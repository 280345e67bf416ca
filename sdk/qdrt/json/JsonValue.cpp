/*
 * Implements the handle over a shared_ptr to JsonValueData. Constructors build new data, and
 * copies go through copyData. Each accessor first checks that data exists and has the right type
 * before it reaches the JsonArray or JsonObject behind it. Scalar setters overwrite the shared
 * data in place through setScalar, and makeArray and makeObject turn data of another type into an
 * empty container in place. Container calls pass the item's shared_ptr on, so stored values stay
 * shared with the caller's handle.
 */
#include "qdrt/json/JsonValue.h"

#include <utility>

#include "qdrt/json/JsonArray.h"
#include "qdrt/json/JsonObject.h"

namespace foundation::json {

namespace {

// A null pointer stays null, so copying a value without data gives one without data. Otherwise the
// new data comes from JsonValueData's copy constructor, which makes a fresh heap text for a string
// and calls copy() on an array or object.
std::shared_ptr<JsonValueData> copyData(const std::shared_ptr<JsonValueData>& data) {
    return data ? std::make_shared<JsonValueData>(*data) : nullptr;
}

}  // namespace

JsonValue::JsonValue() : data(std::make_shared<JsonValueData>()) {}

JsonValue::JsonValue(JsonArrayTag) : data(std::make_shared<JsonValueData>(JsonArray::create())) {}

JsonValue::JsonValue(JsonObjectTag) : data(std::make_shared<JsonValueData>(JsonObject::create())) {}

JsonValue::JsonValue(bool value) : data(std::make_shared<JsonValueData>(value)) {}

JsonValue::JsonValue(int32_t value) : data(std::make_shared<JsonValueData>(JsonNumber(value))) {}

JsonValue::JsonValue(uint32_t value) : data(std::make_shared<JsonValueData>(JsonNumber(value))) {}

JsonValue::JsonValue(int64_t value) : data(std::make_shared<JsonValueData>(JsonNumber(value))) {}

JsonValue::JsonValue(uint64_t value) : data(std::make_shared<JsonValueData>(JsonNumber(value))) {}

JsonValue::JsonValue(double value) : data(std::make_shared<JsonValueData>(JsonNumber(value))) {}

JsonValue::JsonValue(const char* text) : data(std::make_shared<JsonValueData>(std::string(text))) {}

JsonValue::JsonValue(const std::string& text) : data(std::make_shared<JsonValueData>(text)) {}

JsonValue::JsonValue(std::shared_ptr<JsonValueData> shared) : data(std::move(shared)) {}

JsonValue::JsonValue(const JsonValue& other) : data(copyData(other.data)) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
    // The copy is made before the swap, so a copy that throws leaves this value's data untouched.
    // The old data is released when copy leaves scope, and only this handle's share of it goes;
    // other holders keep it.
    if (this != &other) {
        std::shared_ptr<JsonValueData> copy = copyData(other.data);
        data.swap(copy);
    }
    return *this;
}

JsonValue::~JsonValue() = default;

bool JsonValue::isInt32() const {
    // number() is empty for any non-number and without data, so each of these tests answers false
    // there.
    const std::optional<JsonNumber> n = number();
    return n && n->isInt32();
}

bool JsonValue::isUInt32() const {
    const std::optional<JsonNumber> n = number();
    return n && n->isUInt32();
}

bool JsonValue::isInt64() const {
    const std::optional<JsonNumber> n = number();
    return n && n->isInt64();
}

bool JsonValue::isUInt64() const {
    const std::optional<JsonNumber> n = number();
    return n && n->isUInt64();
}

bool JsonValue::isDouble() const {
    const std::optional<JsonNumber> n = number();
    return n && n->isDouble();
}

QDResultCode JsonValue::getBool(bool& out) const {
    const QDResultCode code = check(JsonValueData::kBool);
    if (code == QDError::eNoError) {
        // check has proven the type is kBool, so dereferencing getBool's result cannot miss.
        out = *data->getBool();
    }
    return code;
}

QDResultCode JsonValue::getInt32(int32_t& out) const {
    const QDResultCode code = checkNumber();
    // checkNumber passes only for data holding a number, so number() has a value here; whether the
    // number fits out is decided by JsonNumber.
    return code == QDError::eNoError ? number()->getInt32(out) : code;
}

QDResultCode JsonValue::getUInt32(uint32_t& out) const {
    const QDResultCode code = checkNumber();
    return code == QDError::eNoError ? number()->getUInt32(out) : code;
}

QDResultCode JsonValue::getInt64(int64_t& out) const {
    const QDResultCode code = checkNumber();
    return code == QDError::eNoError ? number()->getInt64(out) : code;
}

QDResultCode JsonValue::getUInt64(uint64_t& out) const {
    const QDResultCode code = checkNumber();
    return code == QDError::eNoError ? number()->getUInt64(out) : code;
}

QDResultCode JsonValue::getDouble(double& out) const {
    const QDResultCode code = checkNumber();
    return code == QDError::eNoError ? number()->getDouble(out) : code;
}

QDResultCode JsonValue::getString(std::string& out) const {
    const QDResultCode code = checkString();
    if (code == QDError::eNoError) {
        out = *data->getString();
    }
    return code;
}

QDResultCode JsonValue::setBool(bool value) {
    // The replacement is built first, then setScalar moves it over the shared data, so every
    // holder sees the new type.
    return setScalar(JsonValueData(value));
}

QDResultCode JsonValue::setInt32(int32_t value) {
    return setScalar(JsonValueData(JsonNumber(value)));
}

QDResultCode JsonValue::setUInt32(uint32_t value) {
    return setScalar(JsonValueData(JsonNumber(value)));
}

QDResultCode JsonValue::setInt64(int64_t value) {
    return setScalar(JsonValueData(JsonNumber(value)));
}

QDResultCode JsonValue::setUInt64(uint64_t value) {
    return setScalar(JsonValueData(JsonNumber(value)));
}

QDResultCode JsonValue::setDouble(double value) {
    return setScalar(JsonValueData(JsonNumber(value)));
}

QDResultCode JsonValue::setNumber(const JsonNumber& value) {
    return setScalar(JsonValueData(value));
}

QDResultCode JsonValue::setString(const char* value) {
    return setScalar(JsonValueData(std::string(value)));
}

QDResultCode JsonValue::setString(const std::string& value) {
    return setScalar(JsonValueData(value));
}

QDResultCode JsonValue::getElement(size_t index, JsonValue& out) const {
    const QDResultCode code = checkArray();
    if (code != QDError::eNoError) {
        return code;
    }
    // element starts empty and is filled by JsonArray. out gets new data holding it only on
    // success, so on a bad index out keeps its old data.
    JsonValueData element;
    const QDResultCode found = array().getElement(index, element);
    if (found == QDError::eNoError) {
        out.data = std::make_shared<JsonValueData>(std::move(element));
    }
    return found;
}

QDResultCode JsonValue::append(const JsonValue& item) {
    const QDResultCode code = checkArray();
    if (code != QDError::eNoError) {
        return code;
    }
    // This is checked after the type check, so an item without data given to a non-array reports
    // 2017 rather than 2005.
    if (!item.data) {
        return QDError::eBadParameter;
    }
    // The array receives the item's shared_ptr itself, so later setters on item change the
    // element, and the reverse.
    return array().append(item.data);
}

QDResultCode JsonValue::append(const char* item) {
    // Null is refused here because JsonValue(const char*) needs a terminated text.
    if (item == nullptr) {
        return QDError::eBadParameter;
    }
    return append(JsonValue(item));
}

QDResultCode JsonValue::append(const std::string& item) {
    return append(JsonValue(item));
}

QDResultCode JsonValue::setElement(size_t index, const JsonValue& item) {
    const QDResultCode code = checkArray();
    if (code != QDError::eNoError) {
        return code;
    }
    if (!item.data) {
        return QDError::eBadParameter;
    }
    return array().setElement(index, item.data);
}

QDResultCode JsonValue::setElement(size_t index, const char* item) {
    if (item == nullptr) {
        return QDError::eBadParameter;
    }
    return setElement(index, JsonValue(item));
}

QDResultCode JsonValue::setElement(size_t index, const std::string& item) {
    return setElement(index, JsonValue(item));
}

QDResultCode JsonValue::removeElement(size_t index) {
    const QDResultCode code = checkArray();
    return code == QDError::eNoError ? array().removeElement(index) : code;
}

QDResultCode JsonValue::resize(size_t count) {
    // makeArray first turns a value of any other type into an empty array. Resizing a string value
    // therefore discards the string for every holder of this data.
    return makeArray().resize(count);
}

void JsonValue::clearElements() {
    makeArray().clear();
}

QDResultCode JsonValue::getMember(const std::string& key, JsonValue& out) const {
    const QDResultCode code = checkObject();
    if (code != QDError::eNoError) {
        return code;
    }
    std::shared_ptr<JsonValueData> member;
    // member receives the stored shared_ptr, so out shares the member rather than copying it,
    // unlike getElement.
    const QDResultCode found = object().getMember(key, member);
    if (found == QDError::eNoError) {
        out.data = std::move(member);
    }
    return found;
}

QDResultCode JsonValue::getMemberNames(std::set<std::string>& out) const {
    const QDResultCode code = checkObject();
    if (code == QDError::eNoError) {
        object().getMemberNames(out);
    }
    return code;
}

QDResultCode JsonValue::setMember(const std::string& key, const JsonValue& value) {
    // makeObject runs before the key is checked. setMember with an empty key on a number still
    // leaves an empty object in this data, and then returns 2005.
    JsonObject& members = makeObject();
    if (key.empty() || !value.data) {
        return QDError::eBadParameter;
    }
    return members.setMember(key, value.data);
}

QDResultCode JsonValue::setMember(const std::string& key, const char* text) {
    if (text == nullptr) {
        return QDError::eBadParameter;
    }
    return setMember(key, JsonValue(text));
}

QDResultCode JsonValue::removeMember(const std::string& key) {
    const QDResultCode code = checkObject();
    return code == QDError::eNoError ? object().removeMember(key) : code;
}

void JsonValue::clearMembers() {
    makeObject().clear();
}

size_t JsonValue::getSize() const {
    if (isArray()) {
        return array().getSize();
    }
    if (isObject()) {
        return object().getSize();
    }
    return 0;
}

bool JsonValue::isEmpty() const {
    // A string or number has size 0 here, so it counts as empty.
    return getSize() == 0;
}

void JsonValue::traverse(IJsonContentHandler& handler) const {
    if (data) {
        data->traverse(handler);
    }
}

void JsonValue::wipeStrings() {
    if (data) {
        data->wipeStrings();
    }
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Two values without data compare unequal, and a value without data is not equal to itself.
    return a.data && b.data && *a.data == *b.data;
}

bool operator<(const JsonValue& a, const JsonValue& b) {
    return a.data && b.data && *a.data < *b.data;
}

QDResultCode JsonValue::check(JsonValueData::Type type) const {
    if (!data) {
        return QDError::eBadState;
    }
    // No data is a state error and a different type is a format error: a null value asked for a
    // string gives 2017, and a value without data gives 2035.
    return data->getType() == type ? QDError::eNoError : QDError::eBadFormat;
}

std::optional<JsonNumber> JsonValue::number() const {
    return data ? data->getNumber() : std::nullopt;
}

QDResultCode JsonValue::setScalar(JsonValueData&& value) {
    // Move-assigning into the shared JsonValueData changes it for every handle and container slot
    // holding it. The old content's reference, a container's included, is dropped.
    if (data) {
        *data = std::move(value);
    } else {
        data = std::make_shared<JsonValueData>(std::move(value));
    }
    return QDError::eNoError;
}

JsonArray& JsonValue::makeArray() {
    if (!data) {
        data = std::make_shared<JsonValueData>();
    }
    // The container replaces the content in place rather than as new data, so every holder of this
    // data sees the empty array.
    if (!data->isArray()) {
        *data = JsonValueData(JsonArray::create());
    }
    return array();
}

JsonObject& JsonValue::makeObject() {
    if (!data) {
        data = std::make_shared<JsonValueData>();
    }
    if (!data->isObject()) {
        *data = JsonValueData(JsonObject::create());
    }
    return object();
}

JsonArray& JsonValue::array() const {
    // Precondition: data is non-null and holds an array; callers reach this only after checkArray
    // or makeArray.
    return *data->getArray();
}

JsonObject& JsonValue::object() const {
    return *data->getObject();
}

}  // namespace foundation::json
