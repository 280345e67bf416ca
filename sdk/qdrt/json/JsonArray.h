// An ordered JSON array: a list of value data held in place (JsonValueData). Storing an element keeps
// a reference to the given shared data (no copy), so later in-place changes to that data show here
// too; elements read from text or added by resize hold their content themselves, as no handle can
// reach them in place (reading an element copies it).
//
// Value data refers to an array through a counted reference (JsonRef). An array read from text
// lives in its pass's slab and holds a few elements inside its own block; any other array and any
// longer list of elements live on the heap.
//
// No locks: an array and everything sharing its elements is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/JsonCounted.h"
#include "qdrt/json/JsonRef.h"
#include "qdrt/json/JsonValueData.h"

namespace foundation::json {

class IJsonContentHandler;

class JsonArray : public JsonCounted {
public:
    // The most elements an array read from text holds inside its own slab block (3).
    static constexpr size_t kInlineElements = 3;

    // A new empty array on the heap.
    static JsonRef<JsonArray> create();
    // A new array in a block of slab that takes over the count elements from first on (they are
    // left null); slab must have room for a block of JsonSlab::kMaxBlockBytes. Throws
    // std::bad_alloc when the heap is exhausted.
    static JsonRef<JsonArray> create(JsonSlab& slab, JsonValueData* first, size_t count);
    // A new array on the heap whose elements share their data with this one's.
    JsonRef<JsonArray> copy() const;

    size_t getSize() const { return size; }
    bool isEmpty() const { return size == 0; }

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
    // Throws std::bad_alloc when the room cannot be had.
    QDResultCode resize(size_t count);
    void clear() { shrinkTo(0); }

    void traverse(IJsonContentHandler& handler) const;
    // Wipes the strings of every element (JsonValueData::wipeStrings).
    void wipeStrings();

    // Same size and equal elements at every index; the order is lexicographic by element.
    friend bool operator==(const JsonArray& a, const JsonArray& b);
    friend bool operator<(const JsonArray& a, const JsonArray& b);

private:
    friend class JsonCounted;

    JsonArray(JsonSlab* slab, JsonValueData* storage, uint32_t room) noexcept
        : JsonCounted(slab), items(storage), capacity(room) {}
    ~JsonArray();

    // Where elements held inside the array's own block start.
    JsonValueData* inlineItems() { return reinterpret_cast<JsonValueData*>(this + 1); }
    // Whether items is storage of its own on the heap (not inside the block, not absent).
    bool ownsItems() { return items != nullptr && !(slab() != nullptr && items == inlineItems()); }
    // Room for at least count elements; the elements move to new storage when it grows.
    void reserve(size_t count);
    void shrinkTo(size_t count) noexcept;

    JsonValueData* items;  // size live elements, room for capacity; null with no room
    uint32_t size = 0;
    uint32_t capacity;
};

}  // namespace foundation::json
