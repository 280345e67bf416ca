// libFuzzer target for the JSON reader: any text either fails or gives a value whose compact and
// indented texts read back as an equal value; the prefix entry never reports an end outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qdrt/json/JsonFormatter.h"
#include "qdrt/json/JsonReader.h"

namespace {

using foundation::json::JsonValue;

void expectRoundTrip(const JsonValue& value, const std::string& text) {
    JsonValue again;
    if (!foundation::json::parse(text.data(), text.size(), again) || !(again == value)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    JsonValue value;
    if (foundation::json::parse(text, size, value)) {
        std::string compact;
        foundation::json::writeCompact(value, compact);
        expectRoundTrip(value, compact);
        std::string indented;
        foundation::json::writeFormatted(value, true, 2, indented);
        expectRoundTrip(value, indented);
    }

    JsonValue front;
    const char* end = nullptr;
    if (foundation::json::parse(text, size, front, &end) && (end < text || end > text + size)) {
        std::abort();
    }
    return 0;
}
