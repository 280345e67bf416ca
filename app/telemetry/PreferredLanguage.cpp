/*
 * Turns the locale variables into one language tag. preferredLanguage walks them in
 * kLocaleVariables' order, splits LANGUAGE at ':', and hands each locale name to tagOf. It returns
 * the first tag tagOf accepts, and kDefaultLanguage when none is accepted.
 */
#include "app/telemetry/PreferredLanguage.h"

#include <cstring>
#include <optional>

namespace app::telemetry {

namespace {

// The language of the C locale, which speaks English.
constexpr char kDefaultLanguage[] = "en";
// In gettext's order of precedence.
constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

bool isTagCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The tag of one locale name; none for a name that gives no usable tag.
std::optional<std::string> tagOf(const std::string& locale) {
    // Cuts at the first '.' or '@', so "sr_RS.UTF-8@latin" gives "sr_RS". With neither character
    // present, find_first_of gives npos and the whole name stays.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name == "C" || name == "POSIX") {
        return std::string(kDefaultLanguage);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    std::string tag;
    for (const char c : name) {
        // Checks bytes against ASCII ranges only, so a name with a space, '/' or any non-ASCII
        // byte gives no tag.
        if (!isTagCharacter(c)) {
            return std::nullopt;
        }
        tag += c == '_' ? '-' : c;
    }
    return tag;
}

}  // namespace

std::string preferredLanguage(const EnvironmentReader& environment) {
    for (const char* variable : kLocaleVariables) {
        const char* const value = environment(variable);
        if (value == nullptr) {
            continue;
        }
        const std::string text(value);
        const bool isList = std::strcmp(variable, "LANGUAGE") == 0;
        for (size_t start = 0;;) {
            // Only LANGUAGE is split. For the other variables end stays npos, so one pass takes
            // the whole value, since substr with a length of npos - start takes the rest. For
            // "::pt_BR:en" the slices are "", "" and "pt_BR"; the two empty ones are passed over.
            const size_t end = isList ? text.find(':', start) : std::string::npos;
            if (const std::optional<std::string> tag = tagOf(text.substr(start, end - start))) {
                return *tag;
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    return kDefaultLanguage;
}

}  // namespace app::telemetry
