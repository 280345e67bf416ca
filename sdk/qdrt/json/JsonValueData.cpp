#include "qdrt/json/JsonValueData.h"

#include <utility>

#include "qdrt/json/IJsonContentHandler.h"
#include "qdrt/json/JsonArray.h"
#include "qdrt/json/JsonObject.h"

namespace foundation::json {

JsonValueData::JsonValueData() : type(kNull), content(JsonNull()) {}

JsonValueData::JsonValueData(bool value) : type(kBool), content(value) {}

JsonValueData::JsonValueData(const JsonNumber& value) : type(kNumber), content(value) {}

JsonValueData::JsonValueData(std::string value) : type(kString), content(std::move(value)) {}

JsonValueData::JsonValueData(std::shared_ptr<JsonArray> value) : type(kArray), content(std::move(value)) {}

JsonValueData::JsonValueData(std::shared_ptr<JsonObject> value) : type(kObject), content(std::move(value)) {}

JsonValueData::JsonValueData(const JsonValueData& other) : type(other.type) {
    switch (type) {
        case kArray:
            content = std::make_shared<JsonArray>(**other.getArray());
            break;
        case kObject:
            content = std::make_shared<JsonObject>(**other.getObject());
            break;
        default:
            content = other.content;
            break;
    }
}

JsonValueData& JsonValueData::operator=(const JsonValueData& other) {
    if (this != &other) {
        JsonValueData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValueData& JsonValueData::operator=(JsonValueData&& other) noexcept {
    std::swap(type, other.type);
    content.swap(other.content);
    return *this;
}

JsonValueData::~JsonValueData() = default;

void JsonValueData::traverse(IJsonContentHandler& handler) const {
    switch (type) {
        case kNull:
            handler.nullValue();
            break;
        case kBool:
            handler.boolValue(*getBool());
            break;
        case kNumber:
            getNumber()->traverse(handler);
            break;
        case kString:
            handler.stringValue(*getString());
            break;
        case kArray:
            (*getArray())->traverse(handler);
            break;
        case kObject:
            (*getObject())->traverse(handler);
            break;
    }
}

bool operator==(const JsonValueData& a, const JsonValueData& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return true;
        case JsonValueData::kBool:
            return *a.getBool() == *b.getBool();
        case JsonValueData::kNumber:
            return *a.getNumber() == *b.getNumber();
        case JsonValueData::kString:
            return *a.getString() == *b.getString();
        case JsonValueData::kArray:
            return **a.getArray() == **b.getArray();
        case JsonValueData::kObject:
            return **a.getObject() == **b.getObject();
    }
    return false;
}

bool operator<(const JsonValueData& a, const JsonValueData& b) {
    if (a.type != b.type) {
        return a.type < b.type;
    }
    switch (a.type) {
        case JsonValueData::kNull:
            return false;
        case JsonValueData::kBool:
            return !*a.getBool() && *b.getBool();
        case JsonValueData::kNumber:
            return *a.getNumber() < *b.getNumber();
        case JsonValueData::kString:
            return *a.getString() < *b.getString();
        case JsonValueData::kArray:
            return **a.getArray() < **b.getArray();
        case JsonValueData::kObject:
            return **a.getObject() < **b.getObject();
    }
    return false;
}

bool dataEqual(const std::shared_ptr<JsonValueData>& a, const std::shared_ptr<JsonValueData>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

bool dataLess(const std::shared_ptr<JsonValueData>& a, const std::shared_ptr<JsonValueData>& b) {
    if (!a || !b) {
        return !a && b;
    }
    return *a < *b;
}

}  // namespace foundation::json
