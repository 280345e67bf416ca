/*
 * Finds Firefox's prefs.js. The first base folder holding a readable regular profiles.ini is
 * chosen, its profile list names the profile folder, and prefs.js is appended to that folder. Each
 * step logs the path it found with the home folder masked, and an empty path means nothing was
 * found.
 */
#include "sockets/jinet/sniff/JSettingsFirefox.h"

#include <cstdint>
#include <string>

#include "qdrt/file/QDDirectory.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"
#include "sockets/jinet/sniff/JMozillaProfileList.h"
#include "sockets/jinet/utility/JRegularFile.h"

namespace sockets::jinet {

namespace {

constexpr char kPrefsName[] = "prefs.js";

// The first base folder holding a regular profile list; empty when none does.
QDString findBaseFolder() {
    for (const QDString& folder : getFirefoxBaseFolders()) {
        std::string ignored;
        uint64_t size = 0;
        // Only whether the read succeeds matters here; the text read is discarded.
        if (!readRegularFile(folder + "/profiles.ini", 0, ignored, size)._isQDResultError()) {
            return folder;
        }
    }
    return QDString();
}

}  // namespace

const char* JSettingsFirefox::getName() const {
    return "Firefox";
}

QDString JSettingsFirefox::_findPrefs() {
    QDString path = _findProfile_10();
    if (path.isEmpty() != QDStatus::eYes) {
        // A separator is added only when missing, so both "/p/" and "/p" give "/p/prefs.js".
        if (path.endsWith("/") != QDStatus::eYes && path.endsWith("\\") != QDStatus::eYes) {
            path += "/";
        }
        path += kPrefsName;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "CSettingsFirefox::_findPrefs: %s",
                  QDDirectory::maskHomeDirectory(path).c_str());
    return path;
}

QDString JSettingsFirefox::_findProfile_10() const {
    QDString path;
    const QDString base = findBaseFolder();
    // Without a base folder the list is never read, and the empty path goes straight to the log.
    if (base.isEmpty() != QDStatus::eYes) {
        // A list that cannot be read leaves the path empty, which is all that matters here.
        (void)readMozillaProfileList(base, path);
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "CSettingsFirefox::_findProfile_10: %s",
                  QDDirectory::maskHomeDirectory(path).c_str());
    return path;
}

}  // namespace sockets::jinet
