/*
 * Directory operations built on POSIX calls: creating one level or a whole path, existence and
 * ownership tests, removing an empty directory or a whole tree, and naming the current, process,
 * temporary and time-stamped directories. Failing system calls become results through
 * qdResultFromErrno. Each call that creates or removes refuses an empty path as a failed
 * precondition. Directory names are answered with a final separator, and the temp and time-stamped
 * creators first build such a name and then create it.
 */
#include "qdrt/file/QDDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDFile.h"
#include "qdrt/file/QDFileSpec.h"
#include "qdrt/file/QDTreeRemoval.h"

namespace {

constexpr const char* kTempDirectory = "/var/tmp/";
// getcwd's buffer, terminator included.
constexpr size_t kCurrentDirectorySize = 261;  // bytes

bool isEmptyPath(const QDString& path) {
    return path.isEmpty() == QDStatus::eYes;
}

// The path without its final separators ("/" stays itself): a link named with a final "/" is followed.
QDString withoutFinalSeparators(const QDString& path) {
    size_t length = path.getLength();
    // Stops at length 1, so "/" and "///" both become "/", while "a/b//" becomes "a/b".
    while (length > 1 && path.charAt(length - 1) == '/') {
        --length;
    }
    return path.substr(0, length);
}

}  // namespace

QDResult QDDirectory::create(const QDString& path) {
    if (isEmptyPath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // 0777 is narrowed by the process umask. An existing entry fails here, and createAll tolerates
    // that failure when it comes as eExists.
    if (mkdir(path.c_str(), 0777) != 0) {
        QDResult failure(qdResultFromErrno("mkdir()", errno), "Error occurred", QD_LOCATION);
        failure.appendText("Failed to create directory \"%s\"", path.c_str());
        return failure;
    }
    return QDError::eNoError;
}

QDResult QDDirectory::createAll(const QDString& path) {
    if (isEmptyPath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The missing levels, deepest first, found by walking up rather than by recursion, so that a path
    // of many levels cannot exhaust the stack.
    std::vector<QDString> missing;
    QDString level(path);
    // Walks up one component at a time until a level exists, or until removing a component fails
    // or empties the path. For a path three levels below an existing directory, missing holds
    // those three levels, deepest first.
    while (exists(level).getCode() != QDStatus::eYes) {
        missing.push_back(level);
        if (QDFileSpec::removePathPart(QDFileSpec::kPartLastComponent, level)._isQDResultError() ||
            isEmptyPath(level)) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const QDResult created = create(*it);
        // A level that exists by now is not treated as a failure.
        if (created._isQDResultError() && created.getCode() != QDError::eExists) {
            return QD_ERROR_RETURNED(created);
        }
    }
    return QDError::eNoError;
}

QDResult QDDirectory::exists(const QDString& path) {
    QDString collapsed(path);
    // Repeated separators are collapsed before stat, and a path that cannot be collapsed counts as
    // not existing.
    if (QDFileSpec::collapseSeparators(collapsed)._isQDResultError()) {
        return QDStatus::eNo;
    }
    struct stat status {};
    // stat follows links, so a link to a directory counts as a directory. Any stat failure answers
    // eNo.
    if (isEmptyPath(collapsed) || stat(collapsed.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return QDStatus::eNo;
    }
    return QDStatus::eYes;
}

QDResult QDDirectory::isOwnedWritable(const QDString& path) {
    struct stat status {};
    if (isEmptyPath(path) || stat(path.c_str(), &status) != 0) {
        return QDStatus::eNo;
    }
    // eYes needs all three: a directory, the owner write bit, and the effective user as its owner.
    // Group and other bits are not consulted.
    const bool owned = status.st_uid == geteuid();
    return S_ISDIR(status.st_mode) && (status.st_mode & S_IWUSR) != 0 && owned ? QDStatus::eYes
                                                                               : QDStatus::eNo;
}

QDResult QDDirectory::removeEmpty(const QDString& path) {
    if (isEmptyPath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (rmdir(path.c_str()) != 0) {
        return qdResultFromErrno("rmdir()", errno);
    }
    return QDError::eNoError;
}

QDResult QDDirectory::remove(const QDString& path) {
    if (isEmptyPath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QDString folder(path);
    // The separator is appended and then trimmed: folder keeps a final "/" for naming the tree's
    // entries, and top has none, so lstat sees a link itself.
    QD_RETURN_IF_ERROR(QDFileSpec::appendSeparator(folder));
    const QDString top = withoutFinalSeparators(folder);
    QDTreeRemoval removal;
    struct stat status {};
    // A top that is a symbolic link is removed as one entry, leaving what it points to alone.
    // Anything else, including a path lstat cannot see, goes to removeFolder.
    if (lstat(top.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        removal.removeEntry(AT_FDCWD, top.c_str(), top);
    } else {
        removal.removeFolder(AT_FDCWD, top.c_str(), folder);
    }
    return removal.result();
}

QDString QDDirectory::maskHomeDirectory(const QDString& path) {
    const QDString home = QDFileSpec::getHomeDirectory();
    const size_t length = home.getLength();
    // A home of "/" is skipped, since it would match every absolute path.
    if (length == 0 || home == "/" || path.ncompare(home.c_str(), length) != 0) {
        return path;
    }
    // The prefix must end at a component: with home "/home/u", "/home/u/x" becomes "$HOME/x", but
    // "/home/user" is left as it is.
    const char next = path.charAt(length);
    if (next != '\0' && next != '/') {
        return path;
    }
    return QDString("$HOME") + path.substr(length, QDString::npos);
}

QDResult QDDirectory::getTempDirectory(QDString& directory) {
    directory = kTempDirectory;
    return QDError::eNoError;
}

QDResult QDDirectory::getCurrentDirectory(QDString& directory) {
    char buffer[kCurrentDirectorySize];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        return qdResultFromErrno("getcwd()", errno);
    }
    QDString current;
    QD_RETURN_IF_ERROR(current.assign(buffer));
    QD_RETURN_IF_ERROR(QDFileSpec::appendSeparator(current));
    directory = current;
    return QDError::eNoError;
}

QDResult QDDirectory::setCurrentDirectory(const QDString& path) {
    if (isEmptyPath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (chdir(path.c_str()) != 0) {
        return qdResultFromErrno("chdir()", errno);
    }
    return QDError::eNoError;
}

QDResult QDDirectory::getProcessDirectory(QDString& directory) {
    QDString path;
    QD_RETURN_IF_ERROR(QDFileSpec::getProcessPath(path));
    QD_RETURN_IF_ERROR(QDFileSpec::removePathPart(QDFileSpec::kPartFileName, path));
    QD_RETURN_IF_ERROR(QDFileSpec::appendSeparator(path));
    directory = path;
    return QDError::eNoError;
}

QDResult QDDirectory::getTempDirectoryName(const QDString& directory, const QDString& prefix,
                                           QDString& name) {
    QDString path;
    QD_RETURN_IF_ERROR(QDFile::getTempFileName(directory, prefix, path));
    QD_RETURN_IF_ERROR(QDFileSpec::appendSeparator(path));
    name = path;
    return QDError::eNoError;
}

QDResult QDDirectory::createTempDirectory(const QDString& directory, const QDString& prefix, QDString& name) {
    QD_RETURN_IF_ERROR(getTempDirectoryName(directory, prefix, name));
    // create fails if the chosen name already exists, so an existing directory is never handed out
    // as new.
    QD_RETURN_IF_ERROR(create(name));
    return QDError::eNoError;
}

QDResult QDDirectory::makeTimeStampedPath(const QDString& base, QDString& path) {
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        return qdResultFromErrno("gettimeofday", errno);
    }
    std::tm local{};
    if (localtime_r(&now.tv_sec, &local) == nullptr) {
        return qdResultFromErrno("localtime_r", errno);
    }
    QDString stamped(base);
    QD_RETURN_IF_ERROR(QDFileSpec::appendSeparator(stamped));
    QDString stamp;
    // tm_year counts from 1900 and tm_mon from 0. The milliseconds field is tv_usec / 1000, so
    // 123456 microseconds give 123. Two calls within the same millisecond give the same path.
    QD_RETURN_IF_ERROR(
        stamp.format("%04u-%02u-%02u_%02u.%02u.%02u.%03u", static_cast<unsigned>(local.tm_year + 1900),
                     static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                     static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                     static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(now.tv_usec / 1000)));
    QD_RETURN_IF_ERROR(stamped.append(stamp));
    QD_RETURN_IF_ERROR(stamped.append("/"));
    path = stamped;
    return QDError::eNoError;
}

QDResult QDDirectory::createTimeStampedDirectory(const QDString& base, QDString& path) {
    QD_RETURN_IF_ERROR(makeTimeStampedPath(base, path));
    QD_RETURN_IF_ERROR(create(path));
    return QDError::eNoError;
}
