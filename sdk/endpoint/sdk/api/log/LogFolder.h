// Where the library's log file goes: the folder "HarlowLogs/HarlowSDK" under the temporary directory
// "/var/tmp/" (a test's own root instead, through LogFolderTestPeer), and in it "ovosdk-<executable
// name>.log", or "ovosdk-<executable name>-<process id>.log" for a process that finds that file in use.
// The temporary directory is shared by every user, so the folder's levels are made owner-only and used
// only when each is a real directory of this user that nobody else may write: otherwise another user
// could read the log or choose where it goes. Stateless but for the test root; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::sdk::api::log {

class LogFolder {
public:
    LogFolder() = delete;

    // Makes the folder's missing levels (mode 0700) and checks every level below the root; on 2000
    // folder holds its path, without a final "/". 2006 naming a level that is a link, not a directory,
    // another user's or writable by others; the error of making or reading a level otherwise.
    static QDResult prepare(QDString& folder);
    // The log file's path in folder: "ovosdk-" and the running executable's file name without its
    // extension, or "ovosdk" when that name cannot be read, then ".log".
    static QDResult getFilePath(const QDString& folder, QDString& path);
    // The file of this process alone, for when another live process writes the shared one: the path of
    // getFilePath with "-" and the process id before ".log".
    static QDResult getProcessFilePath(const QDString& folder, QDString& path);
    // Appends to paths the files in folder named as getProcessFilePath names those of other processes: a
    // process id written as getpid gives it (decimal, no sign, no leading zero). Names alone decide, and
    // a name cannot tell such a file from the shared file of a program named as this one with "-<digits>"
    // added: what each entry is, the caller finds out. 2000 also when there is none; the listing's error
    // otherwise.
    static QDResult findProcessFiles(const QDString& folder, std::vector<QDString>& paths);

private:
    friend class LogFolderTestPeer;

    // The directory the folder goes in, ending in "/".
    static QDResult getRoot(QDString& root);
    // Makes level when missing and checks it.
    static QDResult preparePrivateLevel(const QDString& level);

    // A test's root in place of the temporary directory; empty otherwise.
    static std::optional<std::string>& rootOverride();
};

}  // namespace endpoint::sdk::api::log
