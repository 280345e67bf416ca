#include "qdrt/json/JsonArray.h"

#include <algorithm>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {

JsonArray::JsonArray(const JsonArray& other) {
    elements.reserve(other.elements.size());
    for (const JsonValueData& element : other.elements) {
        elements.push_back(element.alias());
    }
}

QDResultCode JsonArray::getElement(size_t index, JsonValueData& out) const {
    if (index >= elements.size()) {
        return QDError::eBadIndex;
    }
    out = elements[index];
    return QDError::eNoError;
}

QDResultCode JsonArray::append(const std::shared_ptr<JsonValueData>& value) {
    elements.push_back(JsonValueData::sharing(value));
    return QDError::eNoError;
}

QDResultCode JsonArray::setElement(size_t index, const std::shared_ptr<JsonValueData>& value) {
    if (index >= elements.size()) {
        return QDError::eBadIndex;
    }
    elements[index] = JsonValueData::sharing(value);
    return QDError::eNoError;
}

QDResultCode JsonArray::removeElement(size_t index) {
    if (index >= elements.size()) {
        return QDError::eBadIndex;
    }
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
    return QDError::eNoError;
}

QDResultCode JsonArray::resize(size_t count) {
    elements.resize(count);
    return QDError::eNoError;
}

void JsonArray::traverse(IJsonContentHandler& handler) const {
    handler.startArray();
    for (const auto& element : elements) {
        element.traverse(handler);
    }
    handler.endArray();
}

void JsonArray::wipeStrings() {
    for (auto& element : elements) {
        element.wipeStrings();
    }
}

bool operator==(const JsonArray& a, const JsonArray& b) {
    return std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end());
}

bool operator<(const JsonArray& a, const JsonArray& b) {
    return std::lexicographical_compare(a.elements.begin(), a.elements.end(), b.elements.begin(),
                                        b.elements.end());
}

}  // namespace foundation::json
