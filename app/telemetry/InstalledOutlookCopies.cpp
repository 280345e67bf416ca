/*
 * Lists each given folder and keeps the entry names ending in ".app", sorted. It then reads each
 * bundle's "Contents/Info.plist", up to kMaxInfoSize bytes, and parses it with InfoPropertyList. A
 * bundle counts only when its identifier equals Outlook's bundle id, and then its
 * "CFBundleVersion" is kept. A missing folder or description is passed over silently; other
 * failures are logged and passed over.
 */
#include "app/telemetry/InstalledOutlookCopies.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "app/core/AppLog.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/telemetry/InfoPropertyList.h"
#include "platform/fd/RegularFile.h"

namespace app::telemetry {

namespace {

using core::AppLog;

constexpr char kBundleSuffix[] = ".app";
constexpr char kIdentifierKey[] = "CFBundleIdentifier";
constexpr char kVersionKey[] = "CFBundleVersion";

struct FolderClose {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// The length must be strictly greater, so a bare ".app" is no bundle. For "Mail.app" (8 > 4), the
// last 4 characters are compared.
bool isBundleName(const std::string& name) {
    const size_t suffix = std::strlen(kBundleSuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kBundleSuffix) == 0;
}

// The names of the bundles directly in folder, sorted; none when the folder cannot be listed.
std::optional<std::vector<std::string>> bundleNamesIn(const std::string& folder) {
    // The deleter closes the listing on every return. unique_ptr never calls it for a null
    // pointer.
    const std::unique_ptr<DIR, FolderClose> listing(::opendir(folder.c_str()));
    if (!listing) {
        // errno is read right after opendir fails, before any call could change it. ENOENT means
        // the folder is absent, which is passed over without a log line.
        if (errno != ENOENT) {
            AppLog::write("Outlook copies: cannot list %s: %s", folder.c_str(), std::strerror(errno));
        }
        return std::nullopt;
    }
    std::vector<std::string> names;
    // readdir gives null at the end. "." and ".." never end in ".app", so they are never kept.
    // Sorting makes the order independent of the directory's own order.
    while (const dirent* entry = ::readdir(listing.get())) {
        if (isBundleName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The version of the bundle when it is a copy of Outlook.
std::optional<std::string> outlookVersionOf(const std::string& bundle) {
    const std::string path = bundle + "/" + InstalledOutlookCopies::kInfoPath;
    std::string content;
    // A nonzero result is an error number. If "X.app" is a plain file, for example, reading
    // "X.app/Contents/Info.plist" gives ENOTDIR.
    if (const int error = platform::fd::readRegularFile(path, InstalledOutlookCopies::kMaxInfoSize,
                                                        platform::fd::LinkAtName::kFollow, content)) {
        // A folder named like a bundle that is none has nothing to say.
        if (error != ENOENT && error != ENOTDIR) {
            AppLog::write("Outlook copies: cannot read %s: %s", path.c_str(), std::strerror(error));
        }
        return std::nullopt;
    }
    const std::optional<InfoPropertyList> info = InfoPropertyList::parse(content);
    if (!info) {
        AppLog::write("Outlook copies: %s is no property list", path.c_str());
        return std::nullopt;
    }
    // A missing identifier is an empty optional, which never equals the id, so such a bundle is
    // passed over without a log line.
    if (info->text(kIdentifierKey) != outlook::VTROutlookEventWindowController::kOutlookBundleId) {
        return std::nullopt;
    }
    // This is none when the copy has no string version.
    return info->text(kVersionKey);
}

}  // namespace

std::vector<std::string> InstalledOutlookCopies::versionsIn(const std::vector<std::string>& folders) {
    std::vector<std::string> versions;
    for (const std::string& folder : folders) {
        // An unlistable folder adds nothing. The temporary vector lives for the whole loop.
        for (const std::string& name : bundleNamesIn(folder).value_or(std::vector<std::string>())) {
            if (std::optional<std::string> version = outlookVersionOf(folder + "/" + name)) {
                versions.push_back(std::move(*version));
            }
        }
    }
    return versions;
}

}  // namespace app::telemetry
