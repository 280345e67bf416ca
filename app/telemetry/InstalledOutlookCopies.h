// Finds the installed copies of Outlook, as far as telemetry looks at them: bundle folders "<name>.app" in
// the folders the setting OutlookApplicationFolders names, each described by its "Contents/Info.plist"
// (InfoPropertyList). A copy is one whose "CFBundleIdentifier" is Outlook's; its version is its
// "CFBundleVersion". Stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace app::telemetry {

class InstalledOutlookCopies {
public:
    // A bundle's description, below its folder.
    static constexpr char kInfoPath[] = "Contents/Info.plist";
    // The largest description read: 1 MiB, far beyond any real one.
    static constexpr size_t kMaxInfoSize = 1024 * 1024;

    // The "CFBundleVersion" of each copy of Outlook directly in the folders, folder by folder in the
    // order given and by bundle name within a folder. A folder that does not exist is passed over; a
    // folder that cannot be listed, and a bundle whose description cannot be read or is no property list,
    // are passed over with a log line. A copy without a version has none to give.
    static std::vector<std::string> versionsIn(const std::vector<std::string>& folders);
};

}  // namespace app::telemetry
