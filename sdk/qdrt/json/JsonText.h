// The string that value data (JsonValueData) holds: one text object per string value, made on the
// heap or, for a string read from text, in a block of the reading pass's slab. Value data holds it
// through a counted reference (JsonRef) only so that it goes back to where it came from; it is
// never shared, as copying a string value copies the text.
//
// No locks: used by one thread at a time.
#pragma once

#include <string>

#include "qdrt/json/JsonCounted.h"
#include "qdrt/json/JsonRef.h"

namespace foundation::json {

class JsonText : public JsonCounted {
public:
    // A text on the heap.
    static JsonRef<JsonText> create(std::string text);
    // A text in a block of slab, which must have room for a block of JsonSlab::kMaxBlockBytes.
    static JsonRef<JsonText> create(JsonSlab& slab, std::string text);

    std::string& bytes() { return text; }
    const std::string& bytes() const { return text; }

private:
    friend class JsonCounted;

    JsonText(JsonSlab* slab, std::string&& initial) noexcept : JsonCounted(slab), text(std::move(initial)) {}
    ~JsonText() = default;

    std::string text;
};

}  // namespace foundation::json
