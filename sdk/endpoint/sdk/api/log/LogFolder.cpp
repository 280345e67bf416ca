#include "endpoint/sdk/api/log/LogFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDDirectory.h"
#include "qdrt/file/QDFileSpec.h"

namespace endpoint::sdk::api::log {

namespace {

// Owner-only: the log can hold anything the process logs.
constexpr mode_t kFolderMode = 0700;

}  // namespace

QDResult LogFolder::prepare(QDString& folder) {
    QDString root;
    QD_RETURN_IF_ERROR(getRoot(root));
    QDString first;
    QD_RETURN_IF_ERROR(first.format("%sHarlowLogs", root.c_str()));
    QDString path;
    QD_RETURN_IF_ERROR(path.format("%sHarlowLogs%sHarlowSDK", root.c_str(), "/"));
    QD_RETURN_IF_ERROR(preparePrivateLevel(first));
    QD_RETURN_IF_ERROR(preparePrivateLevel(path));
    folder = path;
    return QDError::eNoError;
}

QDResult LogFolder::getFilePath(const QDString& folder, QDString& path) {
    QDString executable;
    // An executable path that cannot be read leaves the name empty.
    static_cast<void>(QDFileSpec::getProcessPath(executable));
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
    std::string text = shared.c_str();
    text.insert(text.size() - std::strlen(".log"), "-" + std::to_string(getpid()));
    QD_RETURN_IF_ERROR(path.assign(text.c_str()));
    return QDError::eNoError;
}

QDResult LogFolder::getRoot(QDString& root) {
    if (const std::optional<std::string>& testRoot = rootOverride()) {
        QD_RETURN_IF_ERROR(root.assign(testRoot->c_str()));
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(QDDirectory::getTempDirectory(root));
    return QDError::eNoError;
}

QDResult LogFolder::preparePrivateLevel(const QDString& level) {
    if (mkdir(level.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return QD_ERROR_RETURNED(qdResultFromErrno("mkdir()", errno));
    }
    struct stat status {};
    if (lstat(level.c_str(), &status) != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("lstat()", errno));
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QDResult(QDError::eNoAccess, "Log folder \"%s\" is not a private folder of this user at %s",
                        level.c_str(), QD_LOCATION_TEXT);
    }
    return QDError::eNoError;
}

std::optional<std::string>& LogFolder::rootOverride() {
    static std::optional<std::string> root;
    return root;
}

}  // namespace endpoint::sdk::api::log
