// Installs copies of Outlook as the stand-in's script does (peers/outlook-standin/install_copies.py): a
// bundle folder per version, with its Info.plist. Test code only; any thread.
#pragma once

#include <string>
#include <vector>

namespace qdtest {

// Runs the script for the versions in folder; false, with what the script printed in output, when it
// failed.
bool installOutlookCopies(const std::string& folder, const std::vector<std::string>& versions,
                          std::string& output);

}  // namespace qdtest
