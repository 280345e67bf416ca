/*
 * Holds one JSON value as a tagged union: a bool, a number's value with its kind, or a counted
 * reference to a text, array or object. Alternatively it holds a shared flag with node, a
 * heap-held shared_ptr to another JsonValueData. Copying builds a new text and calls the
 * containers' copy(). Moving hands the member over through takeFrom and leaves the source null.
 * share() moves the content behind a shared_ptr on its first call, and alias() passes on that
 * share or a container reference. Readers such as traverse, wipeStrings and the comparisons go
 * through content().
 */
#include "qdrt/json/JsonValueData.h"

#include <new>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"
#include "qdrt/json/JsonArray.h"
#include "qdrt/json/JsonObject.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace foundation::json {

JsonValueData::JsonValueData(bool value) noexcept : boolean(value), type(kBool) {}

// The JsonNumber is stored split into its raw value and its kind as a byte; getNumber and the
// comparisons rebuild it through toNumber.
JsonValueData::JsonValueData(const JsonNumber& value) noexcept
    : number(value.value), type(kNumber), numberKind(static_cast<uint8_t>(value.kind)) {}

JsonValueData::JsonValueData(std::string value) : text(JsonText::create(std::move(value))), type(kString) {}

JsonValueData::JsonValueData(JsonRef<JsonText> value) noexcept : text(std::move(value)), type(kString) {}

JsonValueData::JsonValueData(JsonRef<JsonArray> value) noexcept : array(std::move(value)), type(kArray) {}

JsonValueData::JsonValueData(JsonRef<JsonObject> value) noexcept : object(std::move(value)), type(kObject) {}

// element owns the new heap shared_ptr through node, and destroy deletes it. No union member is
// set, only shared.
JsonValueData JsonValueData::sharing(std::shared_ptr<JsonValueData> shared) {
    JsonValueData element;
    element.node = new std::shared_ptr<JsonValueData>(std::move(shared));
    element.shared = true;
    return element;
}

// Type and content are read through getType() and content(), and this object builds its own member
// from them. A string gets a new heap JsonText even when the source sat in a slab, and a container
// gets its copy().
JsonValueData::JsonValueData(const JsonValueData& other) : type(other.getType()) {
    const JsonValueData& from = other.content();
    switch (type) {
        case kNull:
            break;
        case kBool:
            boolean = from.boolean;
            break;
        case kNumber:
            number = from.number;
            numberKind = from.numberKind;
            break;
        case kString:
            // Placement new is used because the union member holds no live object until now.
            new (&text) JsonRef<JsonText>(JsonText::create(from.text->bytes()));
            break;
        case kArray:
            new (&array) JsonRef<JsonArray>(from.array->copy());
            break;
        case kObject:
            new (&object) JsonRef<JsonObject>(from.object->copy());
            break;
    }
}

std::optional<JsonNumber> JsonValueData::getNumber() const {
    if (!isNumber()) {
        return std::nullopt;
    }
    return content().toNumber();
}

JsonValueData JsonValueData::alias() const {
    // A sharing element gives another share of the same target, and a container gives a second
    // reference to the same container. Numbers, bools and strings are copied, so a text is never
    // shared.
    if (shared) {
        return sharing(*node);
    }
    switch (type) {
        case kArray:
            return JsonValueData(array);
        case kObject:
            return JsonValueData(object);
        default:
            return JsonValueData(*this);
    }
}

// It starts null so that takeFrom writes into an object that holds nothing.
JsonValueData::JsonValueData(JsonValueData&& other) noexcept : type(kNull) {
    takeFrom(other);
}

JsonValueData& JsonValueData::operator=(const JsonValueData& other) {
    if (this != &other) {
        // The copy comes first and the move second, so if the copy throws, this object keeps its
        // content.
        JsonValueData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValueData& JsonValueData::operator=(JsonValueData&& other) noexcept {
    if (this != &other) {
        // The current content moves into old first, so takeFrom fills an empty object. other then
        // receives that content, and it is released when other is destroyed.
        JsonValueData old(std::move(*this));
        takeFrom(other);
        other.takeFrom(old);
    }
    return *this;
}

const std::shared_ptr<JsonValueData>& JsonValueData::share() {
    if (!shared) {
        // Both allocations come before the content moves, so that a failing one loses nothing.
        auto holder = std::make_unique<std::shared_ptr<JsonValueData>>(std::make_shared<JsonValueData>());
        **holder = std::move(*this);
        // node takes the holder only after the move has succeeded; from here this object holds
        // nothing but the share.
        node = holder.release();
        shared = true;
    }
    // Later calls return the same shared_ptr, so every share made from this element points at one
    // JsonValueData.
    return *node;
}

void JsonValueData::destroy() noexcept {
    // A sharing element drops only its shared_ptr; the shared data lives on while others hold it.
    if (shared) {
        delete node;
        shared = false;
        type = kNull;
        return;
    }
    switch (type) {
        case kString:
            text.~JsonRef();
            break;
        case kArray:
            array.~JsonRef();
            break;
        case kObject:
            object.~JsonRef();
            break;
        default:
            break;
    }
    type = kNull;
}

void JsonValueData::takeFrom(JsonValueData& other) noexcept {
    // Precondition: this object holds no live member, which both callers ensure by making it null
    // first. numberKind is copied whatever the type.
    type = other.type;
    numberKind = other.numberKind;
    shared = other.shared;
    if (shared) {
        node = other.node;
    } else {
        switch (type) {
            case kNull:
                break;
            case kBool:
                boolean = other.boolean;
                break;
            case kNumber:
                number = other.number;
                break;
            case kString:
                new (&text) JsonRef<JsonText>(std::move(other.text));
                // The moved-from reference is null, so ending its lifetime releases nothing.
                other.text.~JsonRef();
                break;
            case kArray:
                new (&array) JsonRef<JsonArray>(std::move(other.array));
                other.array.~JsonRef();
                break;
            case kObject:
                new (&object) JsonRef<JsonObject>(std::move(other.object));
                other.object.~JsonRef();
                break;
        }
    }
    // What other owned is this one's now.
    other.type = kNull;
    other.shared = false;
}

void JsonValueData::traverse(IJsonContentHandler& handler) const {
    const JsonValueData& data = content();
    switch (data.type) {
        case kNull:
            handler.nullValue();
            break;
        case kBool:
            handler.boolValue(data.boolean);
            break;
        case kNumber:
            data.toNumber().traverse(handler);
            break;
        case kString:
            handler.stringValue(data.text->bytes());
            break;
        case kArray:
            data.array->traverse(handler);
            break;
        case kObject:
            data.object->traverse(handler);
            break;
    }
}

void JsonValueData::wipeStrings() {
    JsonValueData& data = content();
    switch (data.type) {
        case kString: {
            // The bytes past the size may hold an earlier, longer value: the whole buffer goes.
            std::string& bytes = data.text->bytes();
            // Growing the size to the capacity lets the wipe reach every byte of the buffer: with
            // capacity 32 and size 5, all 32 bytes are wiped. clear then sets the size to 0.
            bytes.resize(bytes.capacity());
            qdSecureWipe(&bytes[0], bytes.size());
            bytes.clear();
            break;
        }
        case kArray:
            data.array->wipeStrings();
            break;
        case kObject:
            data.object->wipeStrings();
            break;
        default:
            break;
    }
}

bool operator==(const JsonValueData& left, const JsonValueData& right) {
    const JsonValueData& a = left.content();
    const JsonValueData& b = right.content();
    // Different types are never equal, so 1 and true, or null and an empty string, differ.
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return true;
        case JsonValueData::kBool:
            return a.boolean == b.boolean;
        case JsonValueData::kNumber:
            return a.toNumber() == b.toNumber();
        case JsonValueData::kString:
            return a.text->bytes() == b.text->bytes();
        case JsonValueData::kArray:
            return *a.array == *b.array;
        case JsonValueData::kObject:
            return *a.object == *b.object;
    }
    return false;
}

bool operator<(const JsonValueData& left, const JsonValueData& right) {
    const JsonValueData& a = left.content();
    const JsonValueData& b = right.content();
    if (a.type != b.type) {
        // Types are ordered by enum value before content, so any bool sorts below any number.
        return a.type < b.type;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return false;
        case JsonValueData::kBool:
            // false sorts before true.
            return !a.boolean && b.boolean;
        case JsonValueData::kNumber:
            return a.toNumber() < b.toNumber();
        case JsonValueData::kString:
            return a.text->bytes() < b.text->bytes();
        case JsonValueData::kArray:
            return *a.array < *b.array;
        case JsonValueData::kObject:
            return *a.object < *b.object;
    }
    return false;
}

}  // namespace foundation::json
