// The texts of a bundle's "Contents/Info.plist" in the XML form of property lists: the string entries of
// the top-level dictionary ("CFBundleIdentifier", "CFBundleVersion", ...). Entries of other kinds, and
// everything nested, are passed over. The text comes from a file anyone may have written: it is read by
// GLib's markup parser, which takes only well-formed UTF-8. An immutable value; safe on any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app::telemetry {

class InfoPropertyList {
public:
    // The string entries of text, a "plist" element holding a "dict" element; of a key given twice, the
    // last entry counts. None when text is no such property list (also a binary one, or broken XML).
    static std::optional<InfoPropertyList> parse(std::string_view text);

    // The string entry of key; none when there is none or its value is no string.
    std::optional<std::string> text(const std::string& key) const;

private:
    std::map<std::string, std::string> texts_;  // key to string value
};

}  // namespace app::telemetry
