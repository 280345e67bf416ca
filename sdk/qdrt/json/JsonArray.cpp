/*
 * Implements an array whose elements are JsonValueData built in place in raw memory, with size
 * counting the live elements and capacity the room for them. The storage is absent (a heap array
 * before it first grows), inside the slab block right after the array (an array read from text
 * with up to 3 elements), or on the heap. reserve moves the elements to new heap storage, and
 * ownsItems tells reserve and the destructor whether the old storage is theirs to free. Every
 * removal ends in shrinkTo, which destroys elements from the end.
 */
#include "qdrt/json/JsonArray.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {

namespace {

// Heap storage for count elements, none built yet.
JsonValueData* allocateElements(size_t count) {
    // capacity is a uint32_t, so a larger count is refused as if the heap were exhausted, before
    // any memory is asked for.
    if (count > std::numeric_limits<uint32_t>::max()) {
        throw std::bad_alloc();
    }
    return static_cast<JsonValueData*>(::operator new(count * sizeof(JsonValueData)));
}

}  // namespace

JsonRef<JsonArray> JsonArray::create() {
    return JsonRef<JsonArray>(new (allocate(nullptr, sizeof(JsonArray))) JsonArray(nullptr, nullptr, 0));
}

JsonRef<JsonArray> JsonArray::create(JsonSlab& slab, JsonValueData* first, size_t count) {
    static_assert(sizeof(JsonArray) % alignof(JsonValueData) == 0, "inline elements are aligned");
    static_assert(sizeof(JsonArray) + kInlineElements * sizeof(JsonValueData) <= JsonSlab::kMaxBlockBytes,
                  "inline elements fit a slab block");
    // A count of 0 also counts as inside: items then points just past the block with no elements
    // there, and capacity 0 makes the first append move to the heap.
    const bool inside = count <= kInlineElements;
    // The heap storage comes first: the slab block cannot fail once the reader has checked its room.
    JsonValueData* const outside = inside || count == 0 ? nullptr : allocateElements(count);
    // The constructor sets capacity to count, so an inline array of 2 has room for 2, and a third
    // append moves it to heap storage for 4.
    void* const block = allocate(&slab, sizeof(JsonArray) + (inside ? count : 0) * sizeof(JsonValueData));
    auto* const array = new (block) JsonArray(&slab, nullptr, static_cast<uint32_t>(count));
    array->items = inside ? array->inlineItems() : outside;
    // The elements are moved in, and size is set only after all of them are built.
    for (size_t i = 0; i < count; ++i) {
        new (array->items + i) JsonValueData(std::move(first[i]));
    }
    array->size = static_cast<uint32_t>(count);
    return JsonRef<JsonArray>(array);
}

JsonRef<JsonArray> JsonArray::copy() const {
    JsonRef<JsonArray> copied = create();
    copied->reserve(size);
    // copied->size rises one element at a time, so it counts only the elements already built, and
    // copied's destructor destroys exactly those if a step throws.
    for (; copied->size < size; ++copied->size) {
        new (copied->items + copied->size) JsonValueData(items[copied->size].alias());
    }
    return copied;
}

JsonArray::~JsonArray() {
    // The elements are destroyed before their storage is freed; inline storage goes with the block
    // when JsonCounted::release gives it back.
    shrinkTo(0);
    if (ownsItems()) {
        ::operator delete(items);
    }
}

QDResultCode JsonArray::getElement(size_t index, JsonValueData& out) const {
    if (index >= size) {
        return QDError::eBadIndex;
    }
    out = items[index];
    return QDError::eNoError;
}

QDResultCode JsonArray::append(const std::shared_ptr<JsonValueData>& value) {
    // The element is built before any growth, and reserve throws before it moves anything, so a
    // failed append leaves the array as it was.
    JsonValueData element = JsonValueData::sharing(value);
    if (size == capacity) {
        // Growth doubles: 0, 1, 2, 4, 8; an inline array of 3 grows to 6. The size_t{2} keeps the
        // product from wrapping in uint32_t, and allocateElements refuses what capacity cannot
        // hold.
        reserve(size == 0 ? 1 : size * size_t{2});
    }
    new (items + size) JsonValueData(std::move(element));
    ++size;
    return QDError::eNoError;
}

QDResultCode JsonArray::setElement(size_t index, const std::shared_ptr<JsonValueData>& value) {
    if (index >= size) {
        return QDError::eBadIndex;
    }
    items[index] = JsonValueData::sharing(value);
    return QDError::eNoError;
}

QDResultCode JsonArray::removeElement(size_t index) {
    if (index >= size) {
        return QDError::eBadIndex;
    }
    // Example: with size 4, removing index 1 moves elements 2 and 3 down to 1 and 2, then
    // shrinkTo(3) destroys the moved-from last slot.
    std::move(items + index + 1, items + size, items + index);
    shrinkTo(size - 1);
    return QDError::eNoError;
}

QDResultCode JsonArray::resize(size_t count) {
    if (count <= size) {
        shrinkTo(count);
        return QDError::eNoError;
    }
    // Example: with size 3 and capacity 3, resize(4) reserves 6 and resize(10) reserves 10.
    if (count > capacity) {
        reserve(std::max<size_t>(count, size * size_t{2}));
    }
    for (; size < count; ++size) {
        new (items + size) JsonValueData();
    }
    return QDError::eNoError;
}

void JsonArray::traverse(IJsonContentHandler& handler) const {
    handler.startArray();
    for (size_t i = 0; i < size; ++i) {
        items[i].traverse(handler);
    }
    handler.endArray();
}

void JsonArray::wipeStrings() {
    for (size_t i = 0; i < size; ++i) {
        items[i].wipeStrings();
    }
}

bool operator==(const JsonArray& a, const JsonArray& b) {
    // The four-iterator forms compare lengths too; under < a proper prefix is less, so [1] <
    // [1,2].
    return std::equal(a.items, a.items + a.size, b.items, b.items + b.size);
}

bool operator<(const JsonArray& a, const JsonArray& b) {
    return std::lexicographical_compare(a.items, a.items + a.size, b.items, b.items + b.size);
}

void JsonArray::reserve(size_t count) {
    if (count <= capacity) {
        return;
    }
    // The new storage is filled before the old is freed. Inline storage is not freed here; it
    // stays unused inside the block.
    JsonValueData* const grown = allocateElements(count);
    for (size_t i = 0; i < size; ++i) {
        new (grown + i) JsonValueData(std::move(items[i]));
        items[i].~JsonValueData();
    }
    if (ownsItems()) {
        ::operator delete(items);
    }
    items = grown;
    // The cast keeps every bit: allocateElements refused any count above the uint32_t maximum.
    capacity = static_cast<uint32_t>(count);
}

void JsonArray::shrinkTo(size_t count) noexcept {
    // size falls before each destructor runs, so it never counts an element already destroyed.
    while (size > count) {
        --size;
        items[size].~JsonValueData();
    }
}

}  // namespace foundation::json
