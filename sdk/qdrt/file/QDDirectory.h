// Static folder operations: creating one level or every missing level, removing an empty folder or a
// whole tree (symbolic links are removed, never followed), existence, the current and temporary
// folders, the home-folder mask for log lines, and folders named after a unique temporary name or the
// current time. Paths are UTF-8 QDString texts; folder paths handed out end in "/". An empty path gives
// 2021 (QDError::ePreconditionFailed) with "Error returned". No state; setCurrentDirectory changes the
// whole process's current folder, which every relative path follows.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDDirectory {
public:
    QDDirectory() = delete;

    // mkdir with 0777 less the umask; "mkdir()" with errno, "Error occurred" and "Failed to create
    // directory "<path>"" on failure.
    static QDResult create(const QDString& path);
    // Creates every missing level of the path. An existing path is a success, also when it names a file.
    static QDResult createAll(const QDString& path);
    // QDStatus::eYes when the path (with "//" read as "/") names a folder, else eNo.
    static QDResult exists(const QDString& path);
    // QDStatus::eYes when the path is a folder that its owner may write and the process's user owns.
    static QDResult isOwnedWritable(const QDString& path);
    // rmdir; "rmdir()" with errno on failure.
    static QDResult removeEmpty(const QDString& path);
    // Removes the folder and everything in it. Every entry is tried; each one that fails makes the answer
    // 2001 (QDError::eSomeError) with a line naming it. Symbolic links are deleted and never followed: a
    // path naming a link removes the link, and a folder swapped for a link during the removal is not
    // descended (see QDTreeRemoval).
    static QDResult remove(const QDString& path);
    // The path with the user's home folder at its start written as "$HOME"; otherwise the path itself.
    static QDString maskHomeDirectory(const QDString& path);
    // "/var/tmp/"; 2000.
    static QDResult getTempDirectory(QDString& directory);
    // The current folder, ending in "/"; "getcwd()" with errno, 2016 (QDError::eBadIndex) for a path of 261
    // bytes or more.
    static QDResult getCurrentDirectory(QDString& directory);
    // chdir; "chdir()" with errno on failure.
    static QDResult setCurrentDirectory(const QDString& path);
    // The running executable's folder, ending in "/".
    static QDResult getProcessDirectory(QDString& directory);
    // A unique folder path under directory (prefix and six unique characters, then "/") that does not
    // exist yet.
    static QDResult getTempDirectoryName(const QDString& directory, const QDString& prefix, QDString& name);
    // getTempDirectoryName, then create.
    static QDResult createTempDirectory(const QDString& directory, const QDString& prefix, QDString& name);
    // base, "/" when missing, the local time as "YYYY-MM-DD_hh.mm.ss.mmm" and "/".
    static QDResult makeTimeStampedPath(const QDString& base, QDString& path);
    // makeTimeStampedPath, then create.
    static QDResult createTimeStampedDirectory(const QDString& base, QDString& path);
};
