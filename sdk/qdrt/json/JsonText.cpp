/*
 * Builds a JsonText with placement new, on the heap or in a slab block, and gives its reference to
 * a JsonRef that adopts it.
 */
#include "qdrt/json/JsonText.h"

#include <new>
#include <utility>

namespace foundation::json {

JsonRef<JsonText> JsonText::create(std::string text) {
    return JsonRef<JsonText>(new (allocate(nullptr, sizeof(JsonText))) JsonText(nullptr, std::move(text)));
}

JsonRef<JsonText> JsonText::create(JsonSlab& slab, std::string text) {
    static_assert(sizeof(JsonText) <= JsonSlab::kMaxBlockBytes, "a text fits a slab block");
    return JsonRef<JsonText>(new (allocate(&slab, sizeof(JsonText))) JsonText(&slab, std::move(text)));
}

}  // namespace foundation::json
