// An ordered JSON array: a list of value data held in place (JsonValueData). Storing an element keeps
// a reference to the given shared data (no copy), so later in-place changes to that data show here
// too; elements read from text or added by resize hold their content themselves, as no handle can
// reach them in place (reading an element copies it).
//
// No locks: an array and everything sharing its elements is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/JsonValueData.h"

namespace foundation::json {

class IJsonContentHandler;

class JsonArray {
public:
    using Elements = std::vector<JsonValueData>;

    JsonArray() = default;
    // Takes over a list of elements.
    explicit JsonArray(Elements&& initial) : elements(std::move(initial)) {}
    // Elements that share their data with other's.
    JsonArray(const JsonArray& other);
    JsonArray& operator=(const JsonArray& other) = delete;

    size_t getSize() const { return elements.size(); }
    bool isEmpty() const { return elements.empty(); }

    // 2016 (eBadIndex) when index is not below the size, out untouched; else out receives a one-level
    // copy of the element's content, 2000.
    QDResultCode getElement(size_t index, JsonValueData& out) const;
    // Adds a reference to value at the end; 2000.
    QDResultCode append(const std::shared_ptr<JsonValueData>& value);
    // 2016 when index is not below the size (an element is replaced, never added); else 2000.
    QDResultCode setElement(size_t index, const std::shared_ptr<JsonValueData>& value);
    // 2016 when index is not below the size; else the later elements move down by one, 2000.
    QDResultCode removeElement(size_t index);
    // Cuts elements from the end, or adds null values of their own, until there are count; 2000.
    QDResultCode resize(size_t count);
    void clear() { elements.clear(); }

    void traverse(IJsonContentHandler& handler) const;
    // Wipes the strings of every element (JsonValueData::wipeStrings).
    void wipeStrings();

    // Same size and equal elements at every index; the order is lexicographic by element.
    friend bool operator==(const JsonArray& a, const JsonArray& b);
    friend bool operator<(const JsonArray& a, const JsonArray& b);

private:
    Elements elements;  // in array order
};

}  // namespace foundation::json
