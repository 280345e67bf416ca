/*
 * Looks up one field of the os-release file. readOsReleaseField tries the two paths in order and
 * hands the first readable file's text to parseOsReleaseField. That function scans the lines and
 * unquotes the last matching value as a shell would.
 */
#include "platform/sysinfo/OsReleaseFile.h"

#include <cerrno>
#include <cstring>

#include "platform/sysinfo/PseudoFile.h"

namespace platform::sysinfo {

namespace {

// The file's places in order of precedence: the administrator's, then the vendor's.
constexpr const char* kOsReleasePaths[] = {"/etc/os-release", "/usr/lib/os-release"};

// A value as the shell would read it from one word of the file.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return value.substr(1, value.size() - 2);
    }
    // A value shorter than two characters, or one not wrapped in double quotes, is returned as
    // written, so a lone '"' stays.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return value;
    }
    std::string text;
    const std::string inner = value.substr(1, value.size() - 2);
    for (size_t at = 0; at < inner.size(); ++at) {
        // Only these four characters lose their backslash; "\n" keeps both of its characters.
        if (inner[at] == '\\' && at + 1 < inner.size() && std::strchr("\"\\$`", inner[at + 1]) != nullptr) {
            ++at;
        }
        text += inner[at];
    }
    return text;
}

}  // namespace

int readOsReleaseField(const std::string& key, std::string& out) {
    for (const char* path : kOsReleasePaths) {
        std::string content;
        const int error = readPseudoFile(path, content);
        // Only a missing file moves on to the next path; a file that exists but lacks the field
        // ends the search with ENOENT.
        if (error == ENOENT) {
            continue;
        }
        if (error != 0) {
            return error;
        }
        std::optional<std::string> value = parseOsReleaseField(content, key);
        if (!value) {
            return ENOENT;
        }
        out = std::move(*value);
        return 0;
    }
    return ENOENT;
}

std::optional<std::string> parseOsReleaseField(const std::string& content, const std::string& key) {
    std::optional<std::string> found;
    size_t start = 0;
    // The <= lets the text after the last newline, which may be empty, be read as a line.
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string line = trimWhiteSpace(content.substr(start, end - start));
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        // The key must be exactly the text before the first '=', so neither VERSION nor
        // VERSION_ID_LIKE matches VERSION_ID.
        if (line.compare(0, equals, key) == 0 && equals == key.size()) {
            found = unquoted(line.substr(equals + 1));
        }
    }
    return found;
}

}  // namespace platform::sysinfo
