#include "platform/prefs/PrefStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fd/Descriptor.h"
#include "platform/fd/RegularFile.h"
#include "platform/prefs/PrefsFileFormat.h"

namespace platform::prefs {

namespace {

using fd::Descriptor;

// No preferences file comes near this; a larger one is neither written nor read into memory.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;  // bytes
// Attempts at a free name for a damaged file within one second.
constexpr int kMaxSetAsideAttempts = 100;

constexpr char kLockSuffix[] = ".lock";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kSetAsideSuffix[] = ".damaged-";

// Serialises the transactions of this process; the flock serialises them with other processes.
std::mutex gTransactionMutex;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Every missing folder of the path, each 0700.
int makeFolders(const std::string& folder) {
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (end == std::string::npos) {
            return 0;
        }
    }
}

// One folder the file lies in. The folder above the store's may be a link (a linked ~/.config is
// common) and is judged by the folder it leads to; the store's own folders may not be links.
struct StoreFolder {
    std::string path;
    bool followLink;
};

// The folders of the file of the scope, from the top: the one holding the store's folder, the store's
// folder and, for this host's files, its ByHost folder.
std::vector<StoreFolder> storeFolders(const std::string& file, HostScope host) {
    std::vector<StoreFolder> folders = {{folderOf(file), false}};
    if (host == HostScope::kCurrentHost) {
        folders.insert(folders.begin(), {folderOf(folders.front().path), false});
    }
    folders.insert(folders.begin(), {folderOf(folders.front().path), true});
    return folders;
}

// 0 when another user cannot change what is in the folder: it belongs to this user or root and others
// may not write to it. EPERM with the refusal naming it (in the report) otherwise; ENOTDIR for no
// folder. A missing folder passes: nothing can be read from it, and a change checks it again once it
// has made it.
int checkFolder(const StoreFolder& folder, PrefReport* report) {
    struct stat status {};
    const int found =
        folder.followLink ? ::stat(folder.path.c_str(), &status) : ::lstat(folder.path.c_str(), &status);
    if (found != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    const char* problem = nullptr;
    if (S_ISLNK(status.st_mode)) {
        problem = "is a symbolic link";
    } else if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    } else if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        problem = "belongs to another user";
    } else if ((status.st_mode & S_IWOTH) != 0) {
        problem = "may be written by other users";
    }
    if (problem == nullptr) {
        return 0;
    }
    if (report != nullptr) {
        report->refusal = "The preferences folder " + folder.path + " " + problem;
    }
    return EPERM;
}

// Checks the folders of the file from the top, each one made first (0700) when make is set, so that
// nothing is made inside a folder that was refused. 0, or as checkFolder, or the errno of a mkdir.
int secureFolders(const std::string& file, HostScope host, bool make, PrefReport* report) {
    for (const StoreFolder& folder : storeFolders(file, host)) {
        if (make) {
            if (const int error = makeFolders(folder.path)) {
                return error;
            }
        }
        if (const int error = checkFolder(folder, report)) {
            return error;
        }
    }
    return 0;
}

void noteKeptAside(PrefReport* report, const std::string& keptAs) {
    if (report != nullptr) {
        report->keptAside.push_back(keptAs);
    }
}

// The values of the file at path; a missing file has none. damaged tells a file that is no preferences
// file, one too large to read or a link in the file's place (values then empty).
int loadValues(const std::string& path, PrefTable& values, bool& damaged) {
    std::string text;
    // Never through a link, and without blocking on a FIFO put in the file's place.
    const int error =
        fd::readRegularFile(path, static_cast<size_t>(kMaxFileSize), fd::LinkAtName::kRefuse, text);
    damaged = false;
    values.clear();
    if (error == ENOENT) {
        return 0;
    }
    if (error == EFBIG || error == ELOOP) {
        damaged = true;
        return 0;
    }
    if (error != 0) {
        return error;
    }
    if (!parsePrefsFile(text, values)) {
        damaged = true;
    }
    return 0;
}

// Renames the damaged file (or link) at path to a name no other file has.
int setAside(const std::string& path, std::string& keptAs) {
    char stamp[32];
    const time_t now = ::time(nullptr);
    struct tm parts {};
    ::gmtime_r(&now, &parts);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &parts);
    const std::string base = path + kSetAsideSuffix + stamp;
    for (int attempt = 1; attempt <= kMaxSetAsideAttempts; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            keptAs = name;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int syncFolder(const std::string& folder) {
    Descriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() < 0) {
        return errno;
    }
    return ::fsync(handle.get()) == 0 ? 0 : errno;
}

int writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        written += static_cast<size_t>(put);
    }
    return 0;
}

// Writes text to the temporary file and renames it over path. Called under the domain's lock, so the
// temporary name is this transaction's alone; one left behind by a writer that died is replaced.
int replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + kTemporarySuffix;
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return errno;
    }
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return errno;
    }
    int error = writeAll(file.get(), text);
    if (error == 0 && ::fsync(file.get()) != 0) {
        error = errno;
    }
    const int closeError = file.close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    return syncFolder(folderOf(path));
}

// The process mutex and the flock of one domain's file, held together for one transaction.
class TransactionLock {
public:
    TransactionLock() : guard_(gTransactionMutex) {}

    int acquire(const std::string& path, PrefReport* report) {
        const std::string lockPath = path + kLockSuffix;
        int handle = openLockFile(lockPath);
        if (handle < 0 && errno == ELOOP) {
            // A link planted as the lock file is set aside, and the lock made anew. ENOENT: another
            // process set it aside first.
            std::string keptAs;
            const int error = setAside(lockPath, keptAs);
            if (error == 0) {
                noteKeptAside(report, keptAs);
            } else if (error != ENOENT) {
                return error;
            }
            handle = openLockFile(lockPath);
        }
        if (handle < 0) {
            return errno;
        }
        lockFile_.reset(handle);
        while (::flock(lockFile_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return errno;
            }
        }
        return 0;
    }

private:
    static int openLockFile(const std::string& lockPath) {
        return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }

    std::lock_guard<std::mutex> guard_;
    Descriptor lockFile_{-1};  // closing it releases the flock
};

// Loads the values under the lock, setting a damaged file aside.
int loadLocked(const std::string& path, PrefTable& values, PrefReport* report) {
    bool damaged = false;
    if (const int error = loadValues(path, values, damaged)) {
        return error;
    }
    if (damaged) {
        std::string keptAs;
        if (const int error = setAside(path, keptAs)) {
            return error;
        }
        noteKeptAside(report, keptAs);
    }
    return 0;
}

}  // namespace

PrefStore::PrefStore(std::string domain, UserScope user, HostScope host)
    : domain_(std::move(domain)), user_(user), host_(host) {}

int PrefStore::read(PrefTable& out, PrefReport* report) const {
    if (report != nullptr) {
        *report = PrefReport();
    }
    std::string path;
    if (const int error = prefsFilePath(domain_, user_, host_, path)) {
        return error;
    }
    if (const int error = secureFolders(path, host_, false, report)) {
        return error;
    }
    PrefTable values;
    bool damaged = false;
    if (const int error = loadValues(path, values, damaged)) {
        return error;
    }
    if (damaged) {
        // Only under the lock may the file be moved: a writer may have replaced it since.
        TransactionLock lock;
        if (const int error = lock.acquire(path, report)) {
            return error;
        }
        if (const int error = loadLocked(path, values, report)) {
            return error;
        }
    }
    out = std::move(values);
    return 0;
}

int PrefStore::update(const Edit& edit, PrefReport* report) const {
    if (report != nullptr) {
        *report = PrefReport();
    }
    std::string path;
    if (const int error = prefsFilePath(domain_, user_, host_, path)) {
        return error;
    }
    TransactionLock lock;
    if (const int error = secureFolders(path, host_, true, report)) {
        return error;
    }
    if (const int error = lock.acquire(path, report)) {
        return error;
    }
    PrefTable values;
    if (const int error = loadLocked(path, values, report)) {
        return error;
    }
    const PrefTable before = values;
    edit(values);
    if (values == before) {
        return 0;
    }
    std::string text;
    if (const int error = formatPrefsFile(values, text)) {
        return error;
    }
    // A file that could not be read back would cost the domain every value it holds.
    if (text.size() > static_cast<size_t>(kMaxFileSize)) {
        return EFBIG;
    }
    return replaceFile(path, text);
}

}  // namespace platform::prefs
