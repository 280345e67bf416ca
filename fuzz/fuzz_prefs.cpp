// libFuzzer target for the preferences file reader: any text either is refused or gives values whose
// file text reads back as the same values and writes as the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/prefs/PrefsFileFormat.h"

using platform::prefs::PrefTable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrefTable values;
    if (!platform::prefs::parsePrefsFile(std::string(reinterpret_cast<const char*>(data), size), values)) {
        return 0;
    }
    std::string text;
    PrefTable again;
    std::string textAgain;
    if (platform::prefs::formatPrefsFile(values, text) != 0 ||
        !platform::prefs::parsePrefsFile(text, again) || again != values ||
        platform::prefs::formatPrefsFile(again, textAgain) != 0 || textAgain != text) {
        std::abort();
    }
    return 0;
}
