// Reading the small text files of sysfs and procfs. Their size is not known in advance (stat answers
// 4096 or 0), so they are read to the end. Stateless; safe on any thread.
#pragma once

#include <string>

namespace platform::sysinfo {

// The whole content of the file at path into out. 0, or the errno of the failed call (EFBIG for a file
// beyond 16 MiB, which no pseudo file the layer reads comes near); out is untouched on failure.
int readPseudoFile(const std::string& path, std::string& out);

// The text without white space at either end.
std::string trimWhiteSpace(const std::string& text);

}  // namespace platform::sysinfo
