/*
 * Removes a folder tree entry by entry through calls relative to folder descriptors, so each step
 * acts on the folder already opened and links are removed themselves, never followed. removeFolder
 * opens a child folder without following links, removeContents takes over that descriptor, lists
 * every name first and then passes each to removeEntry, which recurses into folders, unlinks links
 * and files and keeps read-only files. A failure does not stop the walk: noteFailure sets overall_
 * to eSomeError and appends a line of text per failure.
 */
#include "qdrt/file/QDTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace {

// A folder of the tree is opened only when it is one: a link in its place fails with ELOOP.
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The deleter of FolderStream; closedir also closes the descriptor fdopendir took over.
struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using FolderStream = std::unique_ptr<DIR, FolderCloser>;

// The names in the folder, "." and ".." left out. Read whole before anything is removed: a folder that
// changes while it is read may list an entry twice or not at all.
QDResult listNames(DIR* folder, std::vector<std::string>& names) {
    // readdir returns null both at the end and on an error, so only errno, cleared before each
    // call, tells the two apart.
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    if (errno != 0) {
        return qdResultFromErrno("readdir()", errno);
    }
    return QDError::eNoError;
}

// As QDFile::getAttributes reads the read-only attribute: the owner may read but not write.
bool isReadOnly(const struct stat& status) {
    return (status.st_mode & S_IRUSR) != 0 && (status.st_mode & S_IWUSR) == 0;
}

}  // namespace

// fstatat with AT_SYMLINK_NOFOLLOW describes a link itself, so the branches below never act on
// what it points to.
void QDTreeRemoval::removeEntry(int parent, const char* name, const QDString& path) {
    struct stat status {};
    if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        noteFailure("Unable to get attributes for %s, error %d (%s)", path,
                    qdResultFromErrno("lstat", errno));
        return;
    }
    if (S_ISLNK(status.st_mode)) {
        if (unlinkat(parent, name, 0) != 0) {
            noteFailure("Unable to delete symlink %s, error %d (%s)", path,
                        QDResult(qdResultFromErrno("unlink", errno), "Error occurred", QD_LOCATION));
        }
        return;
    }
    // The folder path gets a trailing "/" here, so names inside it can simply be appended.
    if (S_ISDIR(status.st_mode)) {
        removeFolder(parent, name, path + "/");
        return;
    }
    // A file its owner may not write is kept and noted as eNoAccess.
    if (isReadOnly(status)) {
        noteFailure("Unable to delete file %s, error %d (%s)", path, QDResult(QDError::eNoAccess));
        return;
    }
    if (unlinkat(parent, name, 0) != 0) {
        noteFailure("Unable to delete file %s, error %d (%s)", path, qdResultFromErrno("unlink()", errno));
    }
}

void QDTreeRemoval::removeFolder(int parent, const char* name, const QDString& folder) {
    const int handle = openat(parent, name, kFolderOpenFlags);
    if (handle < 0) {
        noteFailure("Unable to open folder %s, error %d (%s)", folder, qdResultFromErrno("openat()", errno));
    } else {
        removeContents(handle, folder);
    }
    // The folder is removed even when opening or emptying it failed; if anything is left inside,
    // this failure is noted too.
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0) {
        noteFailure("QDDirectory::remove(%s) error %d (%s)", folder,
                    QDResult(qdResultFromErrno("rmdir()", errno), "Error occurred", QD_LOCATION));
    }
}

void QDTreeRemoval::removeContents(int folder, const QDString& path) {
    // On success the stream owns the descriptor and closedir releases it when the function
    // returns.
    FolderStream stream(fdopendir(folder));
    if (!stream) {
        // errno is saved before close, which may change it; when fdopendir fails the descriptor is
        // still ours to close.
        const int error = errno;
        close(folder);
        noteFailure("Unable to list folder %s, error %d (%s)", path, qdResultFromErrno("fdopendir()", error));
        return;
    }
    // A listing error skips every entry of this folder; removeFolder still tries to remove the
    // folder itself.
    std::vector<std::string> names;
    const QDResult listed = listNames(stream.get(), names);
    if (listed._isQDResultError()) {
        noteFailure("Unable to list folder %s, error %d (%s)", path, listed);
        return;
    }
    for (const std::string& name : names) {
        // dirfd gives back the descriptor the stream owns, and the entry's path is this folder's
        // path, which ends in "/", plus its name.
        removeEntry(dirfd(stream.get()), name.c_str(), path + name.c_str());
    }
}

void QDTreeRemoval::noteFailure(const char* format, const QDString& path, const QDResult& failure) {
    // The code is set on each failure and the texts accumulate in order, each formatted with the
    // path, the failure's code and its text.
    overall_.setCode(QDError::eSomeError);
    overall_.appendText(format, path.c_str(), failure.getCode(), failure.getText());
}
