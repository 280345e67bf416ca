// libFuzzer target for the reader of a bundle's Info.plist: any bytes give no property list or one whose
// texts are valid UTF-8 (the markup parser takes nothing else), and reading the same bytes twice gives
// the same texts.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/telemetry/InfoPropertyList.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<app::telemetry::InfoPropertyList> list =
        app::telemetry::InfoPropertyList::parse(text);
    const std::optional<app::telemetry::InfoPropertyList> again =
        app::telemetry::InfoPropertyList::parse(text);
    fuzz::check(list.has_value() == again.has_value(), "the same answer twice");
    if (!list) {
        return 0;
    }
    for (const char* key : {"CFBundleIdentifier", "CFBundleVersion"}) {
        const std::optional<std::string> value = list->text(key);
        fuzz::check(value == again->text(key), "the same text twice");
        if (value) {
            fuzz::check(g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr),
                        "texts are UTF-8");
        }
    }
    return 0;
}
