// The shared data behind every JSON value handle: a type tag and the content it names (null, bool,
// number, UTF-8 string, array or object). Containers hold their elements as shared references to
// such data, so a change made in place is seen by every holder of the same data.
//
// Copying copies one level: a scalar is copied, a container becomes a new container that refers to
// the same element data. No locks: data and everything sharing it is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/any.hpp>

#include "qdrt/json/JsonNumber.h"

namespace foundation::json {

class IJsonContentHandler;
class JsonArray;
class JsonObject;

// The content of a null value.
struct JsonNull {};

class JsonValueData {
public:
    // The kinds in their order: a value of a lower type sorts before every value of a higher one.
    enum Type : uint32_t { kNull = 0, kBool = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

    JsonValueData();
    explicit JsonValueData(bool value);
    explicit JsonValueData(const JsonNumber& value);
    explicit JsonValueData(std::string value);
    // A pointer would otherwise turn into a bool.
    explicit JsonValueData(const char* value) = delete;
    // The container is kept as given (shared, not copied); it must not be null.
    explicit JsonValueData(std::shared_ptr<JsonArray> value);
    explicit JsonValueData(std::shared_ptr<JsonObject> value);

    JsonValueData(const JsonValueData& other);
    // A one-level copy of other, swapped in; assigning data to itself does nothing.
    JsonValueData& operator=(const JsonValueData& other);
    // Takes other's type and content by exchange; other keeps valid content (this one's old one).
    JsonValueData& operator=(JsonValueData&& other) noexcept;
    ~JsonValueData();

    Type getType() const { return type; }
    bool isNull() const { return type == kNull; }
    bool isBool() const { return type == kBool; }
    bool isNumber() const { return type == kNumber; }
    bool isString() const { return type == kString; }
    bool isArray() const { return type == kArray; }
    bool isObject() const { return type == kObject; }

    // Pointers into the content, null when it holds another type.
    bool* getBool() { return boost::any_cast<bool>(&content); }
    const bool* getBool() const { return boost::any_cast<bool>(&content); }
    JsonNumber* getNumber() { return boost::any_cast<JsonNumber>(&content); }
    const JsonNumber* getNumber() const { return boost::any_cast<JsonNumber>(&content); }
    std::string* getString() { return boost::any_cast<std::string>(&content); }
    const std::string* getString() const { return boost::any_cast<std::string>(&content); }
    std::shared_ptr<JsonArray>* getArray() { return boost::any_cast<std::shared_ptr<JsonArray>>(&content); }
    const std::shared_ptr<JsonArray>* getArray() const {
        return boost::any_cast<std::shared_ptr<JsonArray>>(&content);
    }
    std::shared_ptr<JsonObject>* getObject() {
        return boost::any_cast<std::shared_ptr<JsonObject>>(&content);
    }
    const std::shared_ptr<JsonObject>* getObject() const {
        return boost::any_cast<std::shared_ptr<JsonObject>>(&content);
    }

    // Walks the value depth-first: one call per scalar, containers bracketed by start and end.
    void traverse(IJsonContentHandler& handler) const;

    // Different types are unequal and order by type; equal types compare by content.
    friend bool operator==(const JsonValueData& a, const JsonValueData& b);
    friend bool operator<(const JsonValueData& a, const JsonValueData& b);

private:
    Type type;
    // JsonNull, bool, JsonNumber, std::string, or a non-null shared_ptr to JsonArray or JsonObject,
    // as type says.
    boost::any content;
};

// Comparisons of element references inside containers: two null references are equal, and a null
// reference is below any other (the model itself never stores one).
bool dataEqual(const std::shared_ptr<JsonValueData>& a, const std::shared_ptr<JsonValueData>& b);
bool dataLess(const std::shared_ptr<JsonValueData>& a, const std::shared_ptr<JsonValueData>& b);

}  // namespace foundation::json
