/*
 * Picks a profile folder from a Mozilla profiles.ini. It first checks that the list can be read as
 * a regular file, then parses its sections and tries the choosers in turn: an install section's
 * Default, then a profile marked Default=1, then the profile named Default or else the first one
 * that yields a folder. Every chooser produces its folder through profileFolder, which resolves
 * IsRelative against the base folder.
 */
#include "sockets/jinet/sniff/JMozillaProfileList.h"

#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/utility/JIniParser.h"
#include "sockets/jinet/utility/JRegularFile.h"

namespace sockets::jinet {

namespace {

constexpr char kListName[] = "/profiles.ini";
constexpr char kGeneralSection[] = "General";
constexpr char kInstallPrefix[] = "Install";
constexpr char kDefaultName[] = "Default";

bool isInstallSection(const JIniSection& section) {
    // Only the seven letters of "Install" are compared, ignoring case, so a section such as
    // "[Install1]" counts whatever follows the prefix.
    return section.getName().nicompare(kInstallPrefix, sizeof(kInstallPrefix) - 1) == 0;
}

bool isProfileSection(const JIniSection& section) {
    return section.getName().icompare(kGeneralSection) != 0 && !isInstallSection(section);
}

// The folder the section gives; false when it has no IsRelative number or no Path.
bool profileFolder(const JIniSection& section, const QDString& baseFolder, QDString& folder) {
    int32_t relative = 0;
    QDString path;
    if (!section.getInt("IsRelative", 0, relative) || !section.getString("Path", QDString(), path) ||
        path.isEmpty() == QDStatus::eYes) {
        return false;
    }
    // For example, base "/h/ff" with IsRelative=1 and Path "Profiles/a.work" gives
    // "/h/ff/Profiles/a.work", while IsRelative=0 keeps Path as written.
    folder = relative != 0 ? baseFolder + "/" + path : path;
    return true;
}

// The folder of the first profile that an install section names as its default.
bool installDefault(const std::vector<JIniSection>& sections, const QDString& baseFolder, QDString& folder) {
    for (const JIniSection& install : sections) {
        QDString path;
        if (!isInstallSection(install) || !install.getString(kDefaultName, QDString(), path) ||
            path.isEmpty() == QDStatus::eYes) {
            continue;
        }
        // The install's Default is matched against each profile's raw Path text, before IsRelative
        // is applied. A Default that names no profile falls through to the next install section.
        for (const JIniSection& profile : sections) {
            QDString profilePath;
            if (isProfileSection(profile) && profile.getString("Path", QDString(), profilePath) &&
                profilePath == path && profileFolder(profile, baseFolder, folder)) {
                return true;
            }
        }
    }
    return false;
}

// The folder of the first profile marked "Default=1".
bool markedDefault(const std::vector<JIniSection>& sections, const QDString& baseFolder, QDString& folder) {
    for (const JIniSection& profile : sections) {
        int32_t mark = 0;
        if (isProfileSection(profile) && profile.getInt(kDefaultName, 0, mark) && mark == 1 &&
            profileFolder(profile, baseFolder, folder)) {
            return true;
        }
    }
    return false;
}

// The profile named "Default" wherever it stands, else the first one that gives a folder.
QDString namedDefault(const std::vector<JIniSection>& sections, const QDString& baseFolder) {
    QDString candidate;
    for (const JIniSection& section : sections) {
        if (section.getName().icompare(kGeneralSection) == 0) {
            continue;
        }
        QDString name;
        const bool isDefault =
            section.getString("Name", QDString(), name) && name.icompare(kDefaultName) == 0;
        // Once a candidate folder has been found, only a section named Default can still replace
        // it; until then every section is tried.
        if (!isDefault && candidate.isEmpty() != QDStatus::eYes) {
            continue;
        }
        // A Default section that gives a folder ends the search. One that fails leaves the earlier
        // candidate in place, because profileFolder writes only on success.
        if (profileFolder(section, baseFolder, candidate) && isDefault) {
            break;
        }
    }
    return candidate;
}

}  // namespace

QDResult readMozillaProfileList(const QDString& baseFolder, QDString& profilePath) {
    profilePath.clear();
    const QDString listPath = baseFolder + kListName;
    std::string ignored;
    uint64_t size = 0;
    // The content is ignored, and the call only decides whether the list can be read. A folder or
    // a named pipe in its place also ends here.
    if (readRegularFile(listPath, 0, ignored, size)._isQDResultError()) {
        return QDResult(QDError::eNotFound, "Mozilla registry list not found", QD_LOCATION);
    }
    JIniParser parser;
    parser.parse(listPath);
    const std::vector<JIniSection>& sections = parser.getSections();
    if (!installDefault(sections, baseFolder, profilePath) &&
        !markedDefault(sections, baseFolder, profilePath)) {
        profilePath = namedDefault(sections, baseFolder);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
