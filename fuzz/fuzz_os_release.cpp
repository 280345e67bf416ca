// libFuzzer target for the os-release reader: any content gives either no value or one no longer than
// the content, and a file that assigns a plain word last gives that word back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/sysinfo/OsReleaseFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> value = platform::sysinfo::parseOsReleaseField(content, "VERSION_ID");
    fuzz::check(!value || value->size() <= content.size(), "a value comes from the content");
    const std::optional<std::string> appended =
        platform::sysinfo::parseOsReleaseField(content + "\nVERSION_ID=42\n", "VERSION_ID");
    fuzz::check(appended == std::string("42"), "the last assignment wins");
    return 0;
}
