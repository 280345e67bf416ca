// The data behind every JSON value handle: a type tag and the content it names (null, bool,
// number, UTF-8 string, array or object) in 16 bytes. Scalars are held in place; a string is held
// in a text object of its own (JsonText), a container through a counted reference (JsonRef). A
// shared node (what a handle points at) holds content; a container's element holds its content in
// place too, until a handle needs to share it: then the content moves to a shared node of its own
// and the element refers to it (share), so a change made in place is seen by every holder of the
// same data. Reading an element answers for the content, wherever it lives.
//
// Copying copies one level: a scalar or string is copied, a container becomes a new container that
// refers to the same element data. No locks: data and everything sharing it is used by one thread
// at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qdrt/json/JsonNumber.h"
#include "qdrt/json/JsonRef.h"
#include "qdrt/json/JsonText.h"

namespace foundation::json {

class IJsonContentHandler;
class JsonArray;
class JsonObject;

class JsonValueData {
public:
    // The kinds in their order: a value of a lower type sorts before every value of a higher one.
    enum Type : uint8_t { kNull = 0, kBool = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

    JsonValueData() noexcept : type(kNull) {}
    explicit JsonValueData(bool value) noexcept;
    explicit JsonValueData(const JsonNumber& value) noexcept;
    // Throws std::bad_alloc when the heap is exhausted.
    explicit JsonValueData(std::string value);
    // The text is kept as given; it must not be null.
    explicit JsonValueData(JsonRef<JsonText> value) noexcept;
    // A pointer would otherwise turn into a bool.
    explicit JsonValueData(const char* value) = delete;
    // The container is kept as given (shared, not copied); it must not be null.
    explicit JsonValueData(JsonRef<JsonArray> value) noexcept;
    explicit JsonValueData(JsonRef<JsonObject> value) noexcept;
    // An element that refers to the shared node (not null, itself no such reference).
    static JsonValueData sharing(std::shared_ptr<JsonValueData> node);

    // A one-level copy of other's content, held in place.
    JsonValueData(const JsonValueData& other);
    // Takes other's content; other is left null.
    JsonValueData(JsonValueData&& other) noexcept;
    // A one-level copy of other, swapped in; assigning data to itself does nothing.
    JsonValueData& operator=(const JsonValueData& other);
    // Takes other's type and content by exchange; other keeps valid content (this one's old one).
    JsonValueData& operator=(JsonValueData&& other) noexcept;
    // Scalars own nothing, so most elements of a released array need no call.
    ~JsonValueData() {
        if (shared || type >= kString) {
            destroy();
        }
    }

    Type getType() const { return content().type; }
    bool isNull() const { return getType() == kNull; }
    bool isBool() const { return getType() == kBool; }
    bool isNumber() const { return getType() == kNumber; }
    bool isString() const { return getType() == kString; }
    bool isArray() const { return getType() == kArray; }
    bool isObject() const { return getType() == kObject; }

    // Pointers into the content, null when it holds another type.
    bool* getBool() { return isBool() ? &content().boolean : nullptr; }
    const bool* getBool() const { return isBool() ? &content().boolean : nullptr; }
    std::string* getString() { return isString() ? &content().text->bytes() : nullptr; }
    const std::string* getString() const { return isString() ? &content().text->bytes() : nullptr; }
    // The container held; null for another type. The container is shared, not part of this data.
    JsonArray* getArray() const { return isArray() ? content().array.get() : nullptr; }
    JsonObject* getObject() const { return isObject() ? content().object.get() : nullptr; }
    // A copy of the number; none for another type.
    std::optional<JsonNumber> getNumber() const;

    // An element for a container's copy: one that refers to the same shared node or container, or
    // holds a copy of the scalar.
    JsonValueData alias() const;

    // The shared node holding this element's content, made on the first call: the content moves
    // there and this element refers to it from then on.
    const std::shared_ptr<JsonValueData>& share();

    // Walks the value depth-first: one call per scalar, containers bracketed by start and end.
    void traverse(IJsonContentHandler& handler) const;
    // Zeroes the whole buffer of every string in the content, nested and shared ones included, and
    // leaves each empty; member keys stay as they are.
    void wipeStrings();

    // Different types are unequal and order by type; equal types compare by content.
    friend bool operator==(const JsonValueData& a, const JsonValueData& b);
    friend bool operator<(const JsonValueData& a, const JsonValueData& b);

private:
    // The data that holds the content: this one, or the node it refers to.
    JsonValueData& content() { return shared ? **node : *this; }
    const JsonValueData& content() const { return shared ? **node : *this; }

    void destroy() noexcept;
    // Builds this (destroyed or never built) from other's content, leaving other null.
    void takeFrom(JsonValueData& other) noexcept;

    JsonNumber toNumber() const { return JsonNumber(static_cast<JsonNumber::Kind>(numberKind), number); }

    union {
        bool boolean;
        JsonNumber::Value number;              // of numberKind
        JsonRef<JsonText> text;                // never null
        JsonRef<JsonArray> array;              // never null
        JsonRef<JsonObject> object;            // never null
        std::shared_ptr<JsonValueData>* node;  // owned, never null
    };
    Type type;
    uint8_t numberKind = 0;  // the JsonNumber::Kind of a number held here
    bool shared = false;     // whether node above is live and holds the content
};

static_assert(sizeof(JsonValueData) == 16, "value data packs into two words");

}  // namespace foundation::json
