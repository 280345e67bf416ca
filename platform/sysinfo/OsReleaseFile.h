// The operating system's identification file (os-release: "/etc/os-release", else
// "/usr/lib/os-release"), one field at a time. Stateless; safe on any thread.
#pragma once

#include <optional>
#include <string>

namespace platform::sysinfo {

// The value of the field key of the system's file into out. 0; ENOENT when neither file exists or the
// field is absent; the errno of a failed read. out is untouched on failure.
int readOsReleaseField(const std::string& key, std::string& out);

// The value of the last assignment "key=value" among the lines of content, unquoted: a value in double
// quotes loses them and the backslash before '"', '\', '$' and '`'; one in single quotes loses them.
// Blank lines, comments ('#') and lines without '=' are skipped; white space around a line is ignored.
// None when no line assigns key.
std::optional<std::string> parseOsReleaseField(const std::string& content, const std::string& key);

}  // namespace platform::sysinfo
