#include "qdrt/json/JsonValueData.h"

#include <new>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"
#include "qdrt/json/JsonArray.h"
#include "qdrt/json/JsonObject.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace foundation::json {

JsonValueData::JsonValueData(bool value) noexcept : type(kBool), boolean(value) {}

JsonValueData::JsonValueData(const JsonNumber& value) noexcept : type(kNumber), number(value) {}

JsonValueData::JsonValueData(std::string value) noexcept : type(kString), text(std::move(value)) {}

JsonValueData::JsonValueData(std::shared_ptr<JsonArray> value) noexcept
    : type(kArray), array(std::move(value)) {}

JsonValueData::JsonValueData(std::shared_ptr<JsonObject> value) noexcept
    : type(kObject), object(std::move(value)) {}

JsonValueData JsonValueData::sharing(std::shared_ptr<JsonValueData> shared) noexcept {
    JsonValueData element;
    new (&element.node) std::shared_ptr<JsonValueData>(std::move(shared));
    element.shared = true;
    return element;
}

JsonValueData::JsonValueData(const JsonValueData& other) : type(other.getType()) {
    const JsonValueData& from = other.content();
    switch (type) {
        case kNull:
            break;
        case kBool:
            boolean = from.boolean;
            break;
        case kNumber:
            new (&number) JsonNumber(from.number);
            break;
        case kString:
            new (&text) std::string(from.text);
            break;
        case kArray:
            new (&array) std::shared_ptr<JsonArray>(std::make_shared<JsonArray>(*from.array));
            break;
        case kObject:
            new (&object) std::shared_ptr<JsonObject>(std::make_shared<JsonObject>(*from.object));
            break;
    }
}

JsonValueData JsonValueData::alias() const {
    if (shared) {
        return sharing(node);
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

JsonValueData::JsonValueData(JsonValueData&& other) noexcept : type(kNull) {
    takeFrom(other);
}

JsonValueData& JsonValueData::operator=(const JsonValueData& other) {
    if (this != &other) {
        JsonValueData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValueData& JsonValueData::operator=(JsonValueData&& other) noexcept {
    if (this != &other) {
        JsonValueData old(std::move(*this));
        takeFrom(other);
        other.takeFrom(old);
    }
    return *this;
}

const std::shared_ptr<JsonValueData>& JsonValueData::share() {
    if (!shared) {
        auto shareable = std::make_shared<JsonValueData>(std::move(*this));
        *this = sharing(std::move(shareable));
    }
    return node;
}

void JsonValueData::destroy() noexcept {
    if (shared) {
        node.~shared_ptr();
        shared = false;
        type = kNull;
        return;
    }
    switch (type) {
        case kString:
            text.~basic_string();
            break;
        case kArray:
            array.~shared_ptr();
            break;
        case kObject:
            object.~shared_ptr();
            break;
        default:
            break;
    }
    type = kNull;
}

void JsonValueData::takeFrom(JsonValueData& other) noexcept {
    type = other.type;
    shared = other.shared;
    if (shared) {
        new (&node) std::shared_ptr<JsonValueData>(std::move(other.node));
    } else {
        switch (type) {
            case kNull:
                break;
            case kBool:
                boolean = other.boolean;
                break;
            case kNumber:
                new (&number) JsonNumber(other.number);
                break;
            case kString:
                new (&text) std::string(std::move(other.text));
                break;
            case kArray:
                new (&array) std::shared_ptr<JsonArray>(std::move(other.array));
                break;
            case kObject:
                new (&object) std::shared_ptr<JsonObject>(std::move(other.object));
                break;
        }
    }
    other.destroy();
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
            data.number.traverse(handler);
            break;
        case kString:
            handler.stringValue(data.text);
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
        case kString:
            // The bytes past the size may hold an earlier, longer value: the whole buffer goes.
            data.text.resize(data.text.capacity());
            qdSecureWipe(&data.text[0], data.text.size());
            data.text.clear();
            break;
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
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return true;
        case JsonValueData::kBool:
            return a.boolean == b.boolean;
        case JsonValueData::kNumber:
            return a.number == b.number;
        case JsonValueData::kString:
            return a.text == b.text;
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
        return a.type < b.type;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return false;
        case JsonValueData::kBool:
            return !a.boolean && b.boolean;
        case JsonValueData::kNumber:
            return a.number < b.number;
        case JsonValueData::kString:
            return a.text < b.text;
        case JsonValueData::kArray:
            return *a.array < *b.array;
        case JsonValueData::kObject:
            return *a.object < *b.object;
    }
    return false;
}

}  // namespace foundation::json
