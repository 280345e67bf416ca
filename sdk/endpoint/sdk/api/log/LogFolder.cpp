/*
 * Builds and checks the log folder under the root, and derives the shared and per-process file
 * names from the running executable's name. prepare creates and checks the two folder levels in
 * order. getFilePath names the shared file. getProcessFilePath and findProcessFiles both build on
 * that name: one adds this process's id, and the other finds the same pattern with other ids. The
 * only state is the test root held by rootOverride.
 */
#include "endpoint/sdk/api/log/LogFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <list>
#include <string>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDDirectory.h"
#include "qdrt/file/QDFileFind.h"
#include "qdrt/file/QDFileSpec.h"

namespace endpoint::sdk::api::log {

namespace {

// Owner-only: the log can hold anything the process logs.
constexpr mode_t kFolderMode = 0700;

// The suffix every name from getFilePath ends with; withoutExtension and findProcessFiles strip or
// match it by its length.
constexpr char kExtension[] = ".log";

// A path that getFilePath made, without its final ".log".
std::string withoutExtension(const std::string& path) {
    // This assumes path ends in the extension, which holds for each path getFilePath makes.
    return path.substr(0, path.size() - std::strlen(kExtension));
}

// Whether text is a positive process id as getpid's value is written: decimal digits without a sign or a
// leading zero, within the range of a process id.
bool isProcessId(const std::string& text) {
    // The length bound means the value has at most as many digits as the largest pid_t, so stoll
    // cannot overflow. For example, "2147483648" passes this check at 10 digits when the largest
    // is 2147483647, and is then rejected by the comparison below.
    if (text.empty() || text.size() > std::to_string(std::numeric_limits<pid_t>::max()).size() ||
        text[0] == '0' || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    return std::stoll(text) <= std::numeric_limits<pid_t>::max();
}

}  // namespace

// The root already ends in "/", so the first level is appended without a separator.
QDResult LogFolder::prepare(QDString& folder) {
    QDString root;
    QD_RETURN_IF_ERROR(getRoot(root));
    QDString first;
    QD_RETURN_IF_ERROR(first.format("%sHarlowLogs", root.c_str()));
    QDString path;
    QD_RETURN_IF_ERROR(path.format("%sHarlowLogs%sHarlowSDK", root.c_str(), "/"));
    // The outer level is made and checked before the inner one. A missing parent would fail mkdir,
    // and an unchecked parent could be a link or another user's folder.
    QD_RETURN_IF_ERROR(preparePrivateLevel(first));
    QD_RETURN_IF_ERROR(preparePrivateLevel(path));
    folder = path;
    return QDError::eNoError;
}

QDResult LogFolder::getFilePath(const QDString& folder, QDString& path) {
    QDString executable;
    // An executable path that cannot be read leaves the name empty.
    static_cast<void>(QDFileSpec::getProcessPath(executable));
    // For "/usr/local/bin/tool.bin" the name part is "tool", with no folder or extension.
    const QDString name = QDFileSpec::getPathPart(QDFileSpec::kPartName, executable);
    if (name.isEmpty() == QDStatus::eYes) {
        QD_RETURN_IF_ERROR(path.format("%s%s%s.log", folder.c_str(), "/", "ovosdk"));
    } else {
        QD_RETURN_IF_ERROR(path.format("%s%s%s-%s.log", folder.c_str(), "/", "ovosdk", name.c_str()));
    }
    return QDError::eNoError;
}

QDResult LogFolder::getProcessFilePath(const QDString& folder, QDString& path) {
    QDString shared;
    QD_RETURN_IF_ERROR(getFilePath(folder, shared));
    // For example, a shared path ending in "-tool.log" in process 4242 gives one ending in
    // "-tool-4242.log".
    const std::string text = withoutExtension(shared.c_str()) + "-" + std::to_string(getpid()) + kExtension;
    QD_RETURN_IF_ERROR(path.assign(text.c_str()));
    return QDError::eNoError;
}

QDResult LogFolder::findProcessFiles(const QDString& folder, std::vector<QDString>& paths) {
    QDString shared;
    QD_RETURN_IF_ERROR(getFilePath(folder, shared));
    // Only the part after this stem and before ".log" can be a process id. The comparison is
    // literal, so characters such as "*" or "[" in the executable's name are matched as
    // themselves.
    const std::string stem = withoutExtension(shared.c_str()) + "-";
    const std::string own = std::to_string(getpid());
    std::list<QDString> names;
    const QDResult listed = QDFileFind::findAll(folder, QDString("*.log"), names);
    // A folder that is missing or empty of matches holds no process files, which is not an error.
    if (listed.getCode() == QDError::eNotFound) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(listed);
    for (const QDString& name : names) {
        QDString path;
        QD_RETURN_IF_ERROR(path.format("%s%s%s", folder.c_str(), "/", name.c_str()));
        const std::string text = path.c_str();
        const size_t extension = std::strlen(kExtension);
        // A strictly greater length leaves at least one character for the id. Names that do not
        // begin with the stem or end exactly in ".log" (case-sensitive) are skipped.
        if (text.size() <= stem.size() + extension || text.compare(0, stem.size(), stem) != 0 ||
            text.compare(text.size() - extension, extension, kExtension) != 0) {
            continue;
        }
        // For "…-tool-77.log" the id is "77".
        const std::string id = text.substr(stem.size(), text.size() - stem.size() - extension);
        // This process's own file is left out. paths is appended to, never cleared.
        if (isProcessId(id) && id != own) {
            paths.push_back(path);
        }
    }
    return QDError::eNoError;
}

QDResult LogFolder::getRoot(QDString& root) {
    // A root set by LogFolderTestPeer replaces the temporary directory.
    if (const std::optional<std::string>& testRoot = rootOverride()) {
        QD_RETURN_IF_ERROR(root.assign(testRoot->c_str()));
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(QDDirectory::getTempDirectory(root));
    return QDError::eNoError;
}

QDResult LogFolder::preparePrivateLevel(const QDString& level) {
    // mkdir's mode is reduced by the umask, never widened. An existing entry is accepted here and
    // judged by the checks below.
    if (mkdir(level.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return QD_ERROR_RETURNED(qdResultFromErrno("mkdir()", errno));
    }
    struct stat status {};
    // lstat does not follow a link, so a link at this path fails S_ISDIR below instead of being
    // treated as its target.
    if (lstat(level.c_str(), &status) != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("lstat()", errno));
    }
    // Read and search bits for others are not checked; only ownership by the effective user and
    // the absence of group or other write bits are required.
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QDResult(QDError::eNoAccess, "Log folder \"%s\" is not a private folder of this user at %s",
                        level.c_str(), QD_LOCATION_TEXT);
    }
    return QDError::eNoError;
}

std::optional<std::string>& LogFolder::rootOverride() {
    // A single value shared by every caller in the process, constructed empty on first use.
    static std::optional<std::string> root;
    return root;
}

}  // namespace endpoint::sdk::api::log
