// The files test peers need (configurations, scripts, certificates), each peer in a temporary folder
// of its own that it removes when it goes. Test code only; any thread.
#pragma once

#include <filesystem>
#include <string>

namespace qdtest {

// Makes a new folder "<prefix>-XXXXXX" (owner-only) in $TMPDIR, else /tmp, and puts its path into
// folder; false, folder untouched, when none can be made.
bool makeTemporaryFolder(const std::string& prefix, std::string& folder);
// Removes the folder with everything in it; nothing for an empty path or a folder already gone.
void removeTemporaryFolder(const std::filesystem::path& folder);
// Writes text as the whole content of the file at path; false when it cannot.
bool writeTextFile(const std::filesystem::path& path, const std::string& text);
// Reads the whole file at path into text; false, text untouched, when it cannot be opened.
bool readTextFile(const std::filesystem::path& path, std::string& text);

}  // namespace qdtest
