#include "qdrt/log/QDLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/fd/Descriptor.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/core/QDShortString.h"
#include "qdrt/log/QDLogBuffer.h"

namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Owner-only: the log can hold anything the process logs.
constexpr mode_t kCreateMode = 0600;

// Read access too, because truncate reads the bytes around its cut. No O_TRUNC: an existing file is
// emptied only once it has been found to be the user's own and no other open file holds it.
constexpr int kCreateFlags = O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC;
constexpr int kAppendFlags = O_APPEND | O_RDWR | O_NOFOLLOW | O_CLOEXEC;
// Removal only reads; O_NONBLOCK keeps a FIFO in the file's place from holding the open up.
constexpr int kRemoveFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

static_assert(QDLogFile::kMarkWindow > (QDLogBuffer::kMaxRecords + 1) * (QDShortString::kMaxLength + 1),
              "a mark written after the replayed records and the banner lies within the window");

// How much of a file's head readHead reads at a time.
constexpr size_t kReadPiece = 64 * 1024;

// How many times create opens the file: one that lost its name while create waited for its lock is
// opened anew, and each further try needs yet another removal between its open and its lock.
constexpr int kCreateAttempts = 3;

// A file of the user's own: a regular file of this user with no other name (a hard link could lead to a
// file elsewhere).
bool isOwnFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

// An existing file is written only when it is the user's own; it is then made owner-only.
bool adopt(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && isOwnFile(status) && fchmod(descriptor, kCreateMode) == 0;
}

// Whether path still names the open file: a remover unlinks a file while holding its lock, so a file
// whose lock was taken only after that has no name left.
bool isStillAt(int descriptor, const char* path) {
    struct stat opened {};
    struct stat named {};
    return fstat(descriptor, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// How the first kMarkWindow bytes of a file stand to a caller's mark.
enum class Head {
    eMarked,      // the mark occurs within them
    eNoLine,      // nothing but the byte-order mark, or the start of it that a process ending at once leaves
    eUnmarked,    // anything else
    eUnreadable,  // a read failed, errno says why
};

// Reads the head of the file a piece at a time, without moving its offset, until the mark turns up.
Head readHead(int descriptor, std::string_view mark) {
    const std::string_view byteOrderMark(reinterpret_cast<const char*>(kByteOrderMark),
                                         sizeof(kByteOrderMark));
    // Only the last bytes read can still begin a mark that a later piece ends; while no more than the
    // byte-order mark's length has been read, all of it is kept.
    const size_t kept = std::max(mark.size(), byteOrderMark.size());
    std::string seen;
    size_t offset = 0;
    while (offset < QDLogFile::kMarkWindow) {
        const size_t start = seen.size();
        seen.resize(start + std::min(kReadPiece, QDLogFile::kMarkWindow - offset));
        const ssize_t read = pread(descriptor, &seen[start], seen.size() - start, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            seen.resize(start);
            continue;
        }
        if (read < 0) {
            return Head::eUnreadable;
        }
        seen.resize(start + static_cast<size_t>(read));
        if (read == 0) {
            break;
        }
        offset += static_cast<size_t>(read);
        if (seen.find(mark) != std::string::npos) {
            return Head::eMarked;
        }
        seen.erase(0, seen.size() - std::min(seen.size(), kept));
    }
    const bool noLine = offset <= byteOrderMark.size() && byteOrderMark.substr(0, offset) == seen;
    return noLine ? Head::eNoLine : Head::eUnmarked;
}

int flockExclusive(int descriptor) {
    return flock(descriptor, LOCK_EX | LOCK_NB);
}

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

QDLogFile::~QDLogFile() {
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
}

QDLogFile::Creation QDLogFile::create(const char* path, const char* mark) {
    if (path == nullptr) {
        return Creation::eFailed;
    }
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
    const Creation opened = openLocked(path, kCreateFlags, "w+", mark);
    if (mFile == nullptr) {
        return opened;
    }
    if (fwrite(kByteOrderMark, 1, sizeof(kByteOrderMark), mFile) != sizeof(kByteOrderMark) ||
        fflush(mFile) != 0) {
        closeLocked();
        return Creation::eFailed;
    }
    return opened;
}

bool QDLogFile::open(const char* path, bool append) {
    if (!append) {
        const Creation created = create(path);
        return created == Creation::eCreated || created == Creation::eUnlocked;
    }
    if (path == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
    return openLocked(path, kAppendFlags, "a+", nullptr) == Creation::eCreated;
}

bool QDLogFile::openExisting(const char* path) {
    return open(path, true);
}

bool QDLogFile::write(const char* line, bool addNewline) {
    if (line == nullptr || line[0] == '\0') {
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mFile == nullptr) {
        return false;
    }
    bool written = fputs(line, mFile) >= 0;
    if (addNewline) {
        written = fputc('\n', mFile) != EOF && written;
    }
    return fflush(mFile) == 0 && written;
}

void QDLogFile::write(const char* line) {
    write(line, true);
}

uint64_t QDLogFile::size() {
    std::lock_guard<std::mutex> guard(mLock);
    struct stat status {};
    if (mFile == nullptr || fstat(fileno(mFile), &status) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

bool QDLogFile::truncate(uint64_t size) {
    if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mFile == nullptr) {
        return false;
    }
    off_t cut = static_cast<off_t>(size);
    if (size >= 4) {
        // The three bytes before the cut and the first byte cut away: enough to find the start of a
        // character of up to four bytes.
        unsigned char around[4];
        if (fseeko(mFile, cut - 3, SEEK_SET) != 0) {
            return false;
        }
        size_t read = fread(around, 1, sizeof(around), mFile);
        if (ferror(mFile)) {
            clearerr(mFile);
            return false;
        }
        if (read == sizeof(around)) {
            int index = 3;
            while (isContinuationByte(around[index])) {
                if (index == 0) {
                    return false;
                }
                --index;
                --cut;
            }
        }
    }
    if (fflush(mFile) != 0 || ftruncate(fileno(mFile), cut) != 0) {
        return false;
    }
    return fseeko(mFile, cut, SEEK_SET) == 0;
}

bool QDLogFile::close() {
    std::lock_guard<std::mutex> guard(mLock);
    return closeLocked();
}

bool QDLogFile::isOpen() {
    std::lock_guard<std::mutex> guard(mLock);
    return mFile != nullptr;
}

QDResult QDLogFile::removeUnused(const char* path, const char* mark) {
    QD_CHECK_PARAMETER(path != nullptr && mark != nullptr);
    platform::fd::Descriptor descriptor(::open(path, kRemoveFlags));
    if (descriptor.get() < 0) {
        if (errno == ELOOP) {
            return QDResult(QDError::eNoAccess, "\"%s\" is a symbolic link, not a log file at %s", path,
                            QD_LOCATION_TEXT);
        }
        return QD_ERROR_RETURNED(qdResultFromErrno("open()", errno));
    }
    struct stat status {};
    if (fstat(descriptor.get(), &status) != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("fstat()", errno));
    }
    if (!isOwnFile(status)) {
        return QDResult(QDError::eNoAccess,
                        "\"%s\" is not a regular file of this user with a single name at %s", path,
                        QD_LOCATION_TEXT);
    }
    if (lockCall()(descriptor.get()) != 0) {
        if (errno == EWOULDBLOCK) {
            return QDResult(QDError::eInUse, "Log file \"%s\" is in use at %s", path, QD_LOCATION_TEXT);
        }
        return QD_ERROR_RETURNED(qdResultFromErrno("flock()", errno));
    }
    // Another remover may have taken the file away between the open and the lock, and a new file of the
    // same name may stand there by now.
    if (!isStillAt(descriptor.get(), path)) {
        return QDResult(QDError::eNotFound, "Log file \"%s\" was removed meanwhile at %s", path,
                        QD_LOCATION_TEXT);
    }
    const Head head = readHead(descriptor.get(), mark);
    if (head == Head::eUnreadable) {
        return QD_ERROR_RETURNED(qdResultFromErrno("pread()", errno));
    }
    if (head != Head::eMarked) {
        return QDResult(QDError::eBadFormat, "\"%s\" does not carry the mark of a file to remove at %s", path,
                        QD_LOCATION_TEXT);
    }
    if (unlink(path) != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("unlink()", errno));
    }
    return QDError::eNoError;
}

QDLogFile::Creation QDLogFile::openLocked(const char* path, int flags, const char* mode, const char* mark) {
    const bool creating = (flags & O_APPEND) == 0;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        platform::fd::Descriptor descriptor(::open(path, flags, kCreateMode));
        if (descriptor.get() < 0 || !adopt(descriptor.get())) {
            return Creation::eFailed;
        }
        const Creation opened = creating ? takeLock(descriptor.get()) : Creation::eCreated;
        if (opened == Creation::eInUse) {
            return opened;
        }
        if (creating && !isStillAt(descriptor.get(), path)) {
            continue;  // removed while this open waited for the lock: a new file goes in its place
        }
        if (creating && mark != nullptr) {
            const Head head = readHead(descriptor.get(), mark);
            if (head == Head::eUnreadable) {
                return Creation::eFailed;
            }
            if (head == Head::eUnmarked) {
                return Creation::eForeign;
            }
        }
        if (creating && ftruncate(descriptor.get(), 0) != 0) {
            return Creation::eFailed;
        }
        mFile = fdopen(descriptor.get(), mode);
        if (mFile == nullptr) {
            return Creation::eFailed;
        }
        static_cast<void>(descriptor.release());  // the stream closes it
        return opened;
    }
    return Creation::eFailed;
}

bool QDLogFile::closeLocked() {
    if (mFile == nullptr) {
        return true;
    }
    // Closing drops the lock only with the last descriptor of this open file, and a child forked
    // meanwhile holds one too; the lines written are flushed before the lock goes.
    bool closed = fflush(mFile) == 0;
    static_cast<void>(flock(fileno(mFile), LOCK_UN));  // holding no lock is fine: it then does nothing
    closed = fclose(mFile) == 0 && closed;
    mFile = nullptr;
    return closed;
}

QDLogFile::Creation QDLogFile::takeLock(int descriptor) {
    // The lock lives with this open file and goes when it is closed, also when its process dies.
    if (lockCall()(descriptor) == 0) {
        return Creation::eCreated;
    }
    return errno == EWOULDBLOCK ? Creation::eInUse : Creation::eUnlocked;
}

QDLogFile::LockCall& QDLogFile::lockCall() {
    static LockCall call = &flockExclusive;
    return call;
}
