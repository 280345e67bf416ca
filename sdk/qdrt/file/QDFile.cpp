/*
 * Implements QDFile over C stdio streams: an object owns one FILE* in handle_, opened by open and
 * released by close, which the destructor also calls and whose failure it only reports.
 * setBufferSize may hand the stream a buffer_ that has to live until close. Reads and writes go
 * through the stream, and write and writeString flush after each call once open has seen
 * kFlagAutoFlush. The static members act on paths directly with POSIX calls. Failures come back as
 * QDResult, mostly from qdResultFromErrno naming the call that failed.
 */
#include "qdrt/file/QDFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"

namespace {

// The error number reported for stream failures whose own number says little.
constexpr int kStreamError = EIO;
// The block size of copy.
constexpr size_t kCopyBlockSize = 4096;  // bytes

// The stream mode of open's access bits and create disposition; "e" keeps the descriptor out of child
// processes, "x" makes creating a new file fail when the file appears first.
const char* streamMode(uint32_t access, uint32_t creation) {
    const bool read = (access & QDFile::kAccessRead) != 0;
    const bool write = (access & QDFile::kAccessWrite) != 0;
    if (read && write) {
        // With both bits, kCreateNew adds "x", kCreateAlways truncates, and every other
        // disposition uses append mode, which keeps the content, creates a missing file and puts
        // each write at the end.
        return creation == QDFile::kCreateNew ? "w+xe" : creation == QDFile::kCreateAlways ? "w+e" : "a+e";
    }
    if (write) {
        return creation == QDFile::kCreateNew ? "wxe" : creation == QDFile::kCreateAlways ? "we" : "ae";
    }
    // Any access without the write bit, 0 included, reads only.
    return "re";
}

QDResult alreadyExists() {
    return QDResult(QDError::eExists, "QDFile::open() - file already exists.");
}

// The stream could not be opened: a new file that appeared first exists, everything else is "fopen()".
QDResult openFailure(uint32_t creation, int error) {
    if (creation == QDFile::kCreateNew && error == EEXIST) {
        return alreadyExists();
    }
    // The number reported is kStreamError, whatever error was passed in.
    return qdResultFromErrno("fopen()", kStreamError);
}

bool isEmptyFilePath(const QDString& path) {
    return path.isEmpty() == QDStatus::eYes;
}

// A pattern of makeRotatingFileName holds exactly one integer conversion, and "%%" besides.
bool isIndexPattern(const char* pattern) {
    // Each "%" is followed by flags, width and precision, then needs one of "diuxXo";
    // "log%03d.txt" passes, while "a%s", "%ld", "%*d" and "%d%d" fail, and "%%" is skipped.
    int conversions = 0;
    for (const char* at = pattern; *at != '\0'; ++at) {
        if (*at != '%') {
            continue;
        }
        ++at;
        if (*at == '%') {
            continue;
        }
        at += std::strspn(at, "-+ #0");
        at += std::strspn(at, "0123456789");
        if (*at == '.') {
            ++at;
            at += std::strspn(at, "0123456789");
        }
        if (*at == '\0' || std::strchr("diuxXo", *at) == nullptr) {
            return false;
        }
        ++conversions;
    }
    return conversions == 1;
}

QDResult formatIndexName(const QDString& pattern, int64_t index, QDString& name) {
    // index comes from a loop bounded by an int32_t maxIndex, so narrowing it to int keeps its
    // value.
    QDResult result = name.format(pattern.c_str(), static_cast<int>(index));
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return QDError::eNoError;
}

// Removes the file when it exists; failures are handed up.
QDResult removeIfPresent(const QDString& path) {
    // QDFile::exists opens the file for reading, so a file that cannot be opened is treated as
    // absent and left in place.
    if (QDFile::exists(path).getCode() != QDStatus::eYes) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(QDFile::remove(path));
    return QDError::eNoError;
}

}  // namespace

QDFile::~QDFile() {
    qdReportResultIfError(3, close(), QD_LOCATION);
}

QDResult QDFile::open(const QDString& path, uint32_t access, uint32_t creation, uint32_t flags) {
    // An open object must be closed before it can be opened again.
    if (isEmptyFilePath(path) || handle_ != nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // present comes from a read-only open, so an existing file that cannot be read counts as
    // missing here.
    const bool present = exists(path).getCode() == QDStatus::eYes;
    if (creation == kCreateNew && present) {
        return alreadyExists();
    }
    if (creation == kOpenExisting && !present) {
        return QDResult(QDError::eNotFound, "QDFile::open() - file does not exist.");
    }
    const char* mode = streamMode(access, creation);
    // A read-only stream cannot create or empty a file, so a first open for writing does that. A file
    // that is only opened is left alone: it may be readable without being writable.
    const bool creating = creation == kCreateNew || creation == kCreateAlways;
    // Example: kOpenAlways with read access on a missing file runs "ae" to create it empty, then
    // opens it with "re".
    if (std::strcmp(mode, "re") == 0 && (creating || (!present && creation != kOpenExisting))) {
        FILE* creator = fopen(path.c_str(), creation == kCreateNew      ? "wxe"
                                            : creation == kCreateAlways ? "we"
                                                                        : "ae");
        if (creator == nullptr) {
            return openFailure(creation, errno);
        }
        // The creating stream is closed at once; creating or emptying the file is its only effect.
        fclose(creator);
    }
    // The flag is set before the stream opens, so it stays set when fopen fails.
    if ((flags & kFlagAutoFlush) != 0) {
        autoFlush_ = true;
    }
    handle_ = fopen(path.c_str(), mode);
    if (handle_ == nullptr) {
        // creation is handed on only for an "x" mode, so EEXIST is read as a file that appeared
        // first only for kCreateNew.
        return openFailure(std::strchr(mode, 'x') != nullptr ? creation : 0, errno);
    }
    if (creation == kOpenExisting || creation == kOpenAlways) {
        (void)fseeko(handle_, 0, SEEK_SET);  // a stream opened for appending may start at its end
    }
    return QDError::eNoError;
}

QDResult QDFile::close() {
    if (handle_ == nullptr) {
        return QDError::eNoError;
    }
    // fclose releases the stream even when it fails, so the handle must not be used again.
    const int closed = fclose(handle_);
    // errno is taken before any other call can change it.
    const int error = errno;
    handle_ = nullptr;
    // The buffer is freed only after fclose, since the stream used it until then.
    buffer_.reset();
    if (closed != 0) {
        return qdResultFromErrno("fclose()", error);
    }
    return QDError::eNoError;
}

QDResult QDFile::isOpen() const {
    return handle_ != nullptr ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDFile::seek(int64_t offset, uint32_t origin) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // 1 is the current position, 2 the end, and any other origin the start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (fseeko(handle_, static_cast<off_t>(offset), whence) != 0) {
        return qdResultFromErrno("fseek()", kStreamError);
    }
    return QDError::eNoError;
}

QDResult QDFile::read(void* buffer, size_t size, bool* endOfFile, size_t* bytesRead) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(size != 0 && buffer != nullptr);
    // Cleared first so an end or error flag from an earlier call is not taken for this one.
    clearerr(handle_);
    const size_t count = fread(buffer, 1, size, handle_);
    if (ferror(handle_) != 0) {
        return qdResultFromErrno("fread()", kStreamError);
    }
    if (bytesRead != nullptr) {
        *bytesRead = count;
    }
    if (endOfFile != nullptr) {
        *endOfFile = count < size && feof(handle_) != 0;
    }
    return QDError::eNoError;
}

QDResult QDFile::readLine(QDString& line) {
    line.setEmpty();
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    std::string bytes;
    clearerr(handle_);
    int c = EOF;
    // The stream belongs to this object alone, so the per-character lock of getc buys nothing.
    while ((c = getc_unlocked(handle_)) != EOF && c != '\n') {
        try {
            bytes.push_back(static_cast<char>(c));
        } catch (const std::bad_alloc&) {
            // A byte that finds no memory is left out; the line goes on to its end.
        }
    }
    // EOF from getc means end or error; only the error flag tells them apart.
    if (c == EOF && ferror(handle_) != 0) {
        return qdResultFromErrno("fgetc()", kStreamError);
    }
    if (c == EOF && bytes.empty()) {
        return QDResult(QDError::eEnd, "QDFile::readLine() - End of file reached");
    }
    QDResult assigned = line.assign(bytes.c_str(), bytes.size());
    if (assigned._isQDResultError()) {
        return QD_ERROR_RETURNED(assigned);
    }
    return QDError::eNoError;
}

QDResult QDFile::write(const void* data, size_t size, size_t* written) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(data != nullptr || size == 0);
    QDResult result = writeBytes(data, size, written);
    // A write error, or a stream without auto flush, returns the write's own result.
    if (result._isQDResultError() || !autoFlush_) {
        return result;
    }
    return flush();
}

QDResult QDFile::writeString(const QDString& text, bool newline) {
    return writeString(text.c_str(), newline);
}

QDResult QDFile::writeString(const char* text, bool newline) {
    if (handle_ == nullptr || text == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    const size_t length = std::strlen(text);
    // Text and newline go out as separate writes; an empty text with newline writes "\n" alone.
    if (length != 0) {
        QD_RETURN_IF_ERROR(writeBytes(text, length, nullptr));
    }
    if (newline) {
        QD_RETURN_IF_ERROR(writeBytes("\n", 1, nullptr));
    }
    if (autoFlush_) {
        QD_RETURN_IF_ERROR(flush());
    }
    return QDError::eNoError;
}

QDResult QDFile::getPosition(uint64_t& position) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    const off_t offset = ftello(handle_);
    if (offset < 0) {
        return qdResultFromErrno("fgetpos()", errno);
    }
    position = static_cast<uint64_t>(offset);
    return QDError::eNoError;
}

QDResult QDFile::getSize(uint64_t& size) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Bytes still in the stream's buffer belong to the file too.
    (void)fflush(handle_);
    struct stat status {};
    // A failed fstat reports size 0 as a success.
    if (fstat(fileno(handle_), &status) != 0) {
        size = 0;
        return QDError::eNoError;
    }
    size = static_cast<uint64_t>(status.st_size);
    if (size == UINT64_MAX) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    return QDError::eNoError;
}

QDResult QDFile::setSize(int64_t size) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Buffered bytes written after the cut would otherwise extend the file again.
    (void)fflush(handle_);
    // The position moves to the new end afterwards; shrinking a 100-byte file to 10 leaves the
    // stream at 10.
    if (ftruncate(fileno(handle_), static_cast<off_t>(size)) != 0) {
        return qdResultFromErrno("::ftruncate", errno);
    }
    if (fseeko(handle_, static_cast<off_t>(size), SEEK_SET) != 0) {
        return qdResultFromErrno("::fseek", errno);
    }
    return QDError::eNoError;
}

QDResult QDFile::flush() {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (fflush(handle_) != 0) {
        return qdResultFromErrno("fflush()", kStreamError);
    }
    return QDError::eNoError;
}

QDResult QDFile::setBufferSize(size_t size) {
    if (handle_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(size != 0);
    // nothrow turns a failed allocation into eNoMemory instead of an exception.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (buffer == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The C standard allows setvbuf only before any other operation on the stream, so this belongs
    // right after open.
    if (setvbuf(handle_, buffer.get(), _IOFBF, size) != 0) {
        return qdResultFromErrno("setvbuf()", kStreamError);
    }
    // The stream uses it until it is closed.
    buffer_ = std::move(buffer);
    return QDError::eNoError;
}

QDResult QDFile::exists(const QDString& path) {
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Without O_NONBLOCK a FIFO would hold the caller until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return QDStatus::eNo;
    }
    ::close(fd);
    return QDStatus::eYes;
}

QDResult QDFile::remove(const QDString& path) {
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Any answer other than eNo, including a failed stat of a missing path, gives eNoAccess.
    if (isReadOnly(path).getCode() != QDStatus::eNo) {
        return QDError::eNoAccess;
    }
    // On POSIX, remove also deletes an empty folder.
    if (::remove(path.c_str()) != 0) {
        return qdResultFromErrno("unlink()", errno);
    }
    return QDError::eNoError;
}

QDResult QDFile::isReadOnly(const QDString& path) {
    uint32_t attributes = 0;
    QD_RETURN_IF_ERROR(getAttributes(path, attributes));
    return (attributes & kAttributeReadOnly) != 0 ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDFile::rename(const QDString& from, const QDString& to) {
    if (isEmptyFilePath(from) || isEmptyFilePath(to)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (exists(to).getCode() == QDStatus::eYes) {
        return QDError::eExists;
    }
    // The check above cannot see a target that appears after it, or one it may not read; the kernel
    // refuses to replace either. File systems without that refusal fall back to a plain rename.
    int renamed = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        renamed = ::rename(from.c_str(), to.c_str());
    }
    if (renamed != 0) {
        if (errno == EEXIST) {
            return QDError::eExists;
        }
        return qdResultFromErrno("rename()", errno);
    }
    return QDError::eNoError;
}

QDResult QDFile::copy(const QDString& from, const QDString& to, bool failIfExists) {
    if (isEmptyFilePath(from) || isEmptyFilePath(to)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QDFile source;
    // Opening with kOpenExisting fails with eNotFound when the source is missing or unreadable.
    QD_RETURN_IF_ERROR(source.open(from, kAccessRead, kOpenExisting, 1));
    // Emptying the target first would lose the source when both are the same file.
    struct stat sourceStatus {};
    struct stat targetStatus {};
    // The check runs only when overwriting; with failIfExists, kCreateNew already refuses any
    // existing target.
    if (!failIfExists && fstat(fileno(source.handle_), &sourceStatus) == 0 &&
        stat(to.c_str(), &targetStatus) == 0 && sourceStatus.st_dev == targetStatus.st_dev &&
        sourceStatus.st_ino == targetStatus.st_ino) {
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    QDFile target;
    QD_RETURN_IF_ERROR(target.open(to, kAccessWrite, failIfExists ? kCreateNew : kCreateAlways, 1));
    uint8_t block[kCopyBlockSize];
    bool endOfFile = false;
    while (!endOfFile) {
        size_t count = 0;
        QD_RETURN_IF_ERROR(source.read(block, sizeof(block), &endOfFile, &count));
        // A zero-byte read ends the copy even when the end flag was not raised.
        if (count == 0) {
            break;
        }
        QD_RETURN_IF_ERROR(target.write(block, count, nullptr));
    }
    // Closing writes the last buffered block; its failure means the copy is incomplete.
    QD_RETURN_IF_ERROR(target.close());
    return QDError::eNoError;
}

QDResult QDFile::getFileSize(const QDString& path, uint64_t& size) {
    QDFile file;
    // Access 0 opens the file for reading only.
    QD_RETURN_IF_ERROR(file.open(path, 0, kOpenExisting, 1));
    return file.getSize(size);
}

QDResult QDFile::getAttributes(const QDString& path, uint32_t& attributes) {
    attributes = 0;
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    struct stat status {};
    // stat follows links, so attributes describe the target.
    if (stat(path.c_str(), &status) != 0) {
        return qdResultFromErrno("_wstat()", errno);
    }
    if (S_ISDIR(status.st_mode)) {
        attributes |= kAttributeDirectory;
    }
    // Read-only means the owner may read but not write: 0444 gives kAttributeReadOnly, while 0200
    // or 0000 do not.
    if ((status.st_mode & S_IRUSR) != 0 && (status.st_mode & S_IWUSR) == 0) {
        attributes |= kAttributeReadOnly;
    }
    if (attributes == 0) {
        attributes = kAttributeNormal;
    }
    return QDError::eNoError;
}

QDResult QDFile::setAttributes(const QDString& path, uint32_t attributes) {
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    const bool readOnly = (attributes & kAttributeReadOnly) != 0;
    // A file gets only owner bits: 0400 when read-only, else 0600.
    mode_t mode = readOnly ? S_IRUSR : S_IRUSR | S_IWUSR;
    struct stat status {};
    // A stat failure leaves the chmod below to report what is wrong.
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        // A folder keeps its other bits: without its search bits nothing in it could be reached.
        const mode_t kept = status.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        // Example: a 0755 folder made read-only becomes 0555, and made writable becomes 0755
        // again.
        mode = readOnly ? kept : kept | S_IWUSR;
    }
    if (chmod(path.c_str(), mode) != 0) {
        return qdResultFromErrno("chmod()", errno);
    }
    return QDError::eNoError;
}

QDResult QDFile::setReadOnly(const QDString& path, bool readOnly) {
    return setAttributes(path, readOnly ? kAttributeReadOnly : kAttributeNormal);
}

QDResult QDFile::getFileTimes(const QDString& path, QDFileTime* changed, QDFileTime* accessed,
                              QDFileTime* modified) {
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return qdResultFromErrno("_wstat()", errno);
    }
    if (changed != nullptr) {
        (void)changed->setTime(status.st_ctime);
    }
    if (accessed != nullptr) {
        (void)accessed->setTime(status.st_atime);
    }
    if (modified != nullptr) {
        (void)modified->setTime(status.st_mtime);
    }
    return QDError::eNoError;
}

QDResult QDFile::setFileTimes(const QDString& path, const QDFileTime* accessed, const QDFileTime* modified) {
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QDFileTime presentAccess;
    QDFileTime presentModification;
    // The present times are read only when one of the two is not given.
    if (accessed == nullptr || modified == nullptr) {
        QD_RETURN_IF_ERROR(getFileTimes(path, nullptr, &presentAccess, &presentModification));
    }
    utimbuf times{};
    // utime takes whole seconds.
    times.actime = static_cast<time_t>((accessed != nullptr ? *accessed : presentAccess).getTime());
    times.modtime = static_cast<time_t>((modified != nullptr ? *modified : presentModification).getTime());
    if (utime(path.c_str(), &times) != 0) {
        return qdResultFromErrno("utime()", errno);
    }
    return QDError::eNoError;
}

QDResult QDFile::getFreeSpace(const QDString& path, uint64_t& bytes) {
    bytes = 0;
    if (isEmptyFilePath(path)) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    struct statfs status {};
    if (statfs(path.c_str(), &status) != 0) {
        return qdResultFromErrno("statfs()", errno);
    }
    // The block counts are in fragments where the file system has them.
    const uint64_t blockSize =
        status.f_frsize != 0 ? static_cast<uint64_t>(status.f_frsize) : static_cast<uint64_t>(status.f_bsize);
    // f_bavail counts the blocks that an unprivileged process may still use.
    bytes = static_cast<uint64_t>(status.f_bavail) * blockSize;
    return QDError::eNoError;
}

QDResult QDFile::createTempFile(const QDString& directory, const QDString& prefix, QDString& name) {
    if (isEmptyFilePath(directory)) {
        return QDError::eBadParameter;
    }
    std::string pattern = directory.c_str();
    // back() is valid here because an empty directory was refused above.
    if (pattern.back() != '/') {
        pattern += '/';
    }
    pattern += prefix.c_str();
    pattern += "XXXXXX";
    // mkostemp replaces the six X characters and creates the file with mode 0600.
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0) {
        return qdResultFromErrno("mkstemp()", errno);
    }
    ::close(fd);
    QDResult assigned = name.assign(pattern.c_str());
    if (assigned._isQDResultError()) {
        return QD_ERROR_RETURNED(assigned);
    }
    if (isEmptyFilePath(name)) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    return QDError::eNoError;
}

QDResult QDFile::getTempFileName(const QDString& directory, const QDString& prefix, QDString& name) {
    QDString created;
    QD_RETURN_IF_ERROR(createTempFile(directory, prefix, created));
    // The file is deleted again, so only the name is handed out.
    QD_RETURN_IF_ERROR(remove(created));
    name = created;
    return QDError::eNoError;
}

QDResult QDFile::makeRotatingFileName(const QDString& pattern, int32_t maxIndex, bool rotate,
                                      QDString& name) {
    QD_CHECK_PARAMETER(isIndexPattern(pattern.c_str()));
    QDString candidate;
    // Example with "log%d" and maxIndex 2, where log0 and log1 exist: index 2 is free, rotation
    // deletes log0 (index 2 wraps to 0), and the name is log2; the next call finds log0 free,
    // deletes log1 and returns log0.
    for (int64_t index = 0; index <= maxIndex; ++index) {
        QD_RETURN_IF_ERROR(formatIndexName(pattern, index, candidate));
        if (exists(candidate).getCode() == QDStatus::eYes) {
            continue;
        }
        if (rotate) {
            QDString following;
            QD_RETURN_IF_ERROR(formatIndexName(pattern, index == maxIndex ? 0 : index + 1, following));
            QD_RETURN_IF_ERROR(removeIfPresent(following));
        }
        name = candidate;
        return QDError::eNoError;
    }
    // Without rotation, a full set of names is eTooMany.
    if (!rotate) {
        return QDError::eTooMany;
    }
    QDString first;
    QDString following;
    QD_RETURN_IF_ERROR(formatIndexName(pattern, 0, first));
    // Every name is taken: index 0 and the one after it (just 0 when maxIndex is 0) are deleted,
    // and index 0 is returned.
    QD_RETURN_IF_ERROR(formatIndexName(pattern, maxIndex == 0 ? 0 : 1, following));
    QD_RETURN_IF_ERROR(removeIfPresent(first));
    QD_RETURN_IF_ERROR(removeIfPresent(following));
    name = first;
    return QDError::eNoError;
}

QDResult QDFile::writeBytes(const void* data, size_t size, size_t* written) {
    // handle_ is not checked here; write and writeString check it before calling.
    clearerr(handle_);
    const size_t count = fwrite(data, 1, size, handle_);
    if (ferror(handle_) != 0) {
        return qdResultFromErrno("fwrite()", kStreamError);
    }
    // A short count without the stream's error flag is reported as eIOError.
    if (count < size) {
        return QDError::eIOError;
    }
    if (written != nullptr) {
        *written = size;
    }
    return QDError::eNoError;
}
