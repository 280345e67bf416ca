#include "qdrt/json/JsonArray.h"

#include <algorithm>

#include "qdrt/json/IJsonContentHandler.h"
#include "qdrt/json/JsonValueData.h"

namespace foundation::json {

QDResultCode JsonArray::getElement(size_t index, std::shared_ptr<JsonValueData>& out) const {
    if (index >= elements.size()) {
        return QDError::eBadIndex;
    }
    out = elements[index];
    return QDError::eNoError;
}

QDResultCode JsonArray::append(const std::shared_ptr<JsonValueData>& value) {
    elements.push_back(value);
    return QDError::eNoError;
}

QDResultCode JsonArray::setElement(size_t index, const std::shared_ptr<JsonValueData>& value) {
    if (index >= elements.size()) {
        return QDError::eBadIndex;
    }
    elements[index] = value;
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
    if (count < elements.size()) {
        elements.resize(count);
    }
    elements.reserve(count);
    while (elements.size() < count) {
        elements.push_back(std::make_shared<JsonValueData>());
    }
    return QDError::eNoError;
}

void JsonArray::traverse(IJsonContentHandler& handler) const {
    handler.startArray();
    for (const auto& element : elements) {
        element->traverse(handler);
    }
    handler.endArray();
}

bool operator==(const JsonArray& a, const JsonArray& b) {
    return std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(), dataEqual);
}

bool operator<(const JsonArray& a, const JsonArray& b) {
    return std::lexicographical_compare(a.elements.begin(), a.elements.end(), b.elements.begin(),
                                        b.elements.end(), dataLess);
}

}  // namespace foundation::json
