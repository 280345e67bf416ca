// The runtime's file: a buffered C-library stream opened by a create disposition (create new, create
// always, open existing, open always), read in blocks or lines and written with an optional flush after
// every write; and the static file operations of the library (existence, removal, renaming, copying,
// sizes, attributes, times, free space, unique temporary names). Paths are UTF-8 QDString texts. Owns
// its stream, which the destructor closes; used by one thread at a time.
//
// Common rules: an empty path gives 2021 (QDError::ePreconditionFailed) with "Error returned", as does an
// operation that needs an open file when none is open. Failed C-library calls become results through
// qdResultFromErrno with the call's name; where a call's own error number says little about a stream,
// error number 5 (EIO, 2010 QDError::eIOError) is reported whatever the cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/file/QDFileTime.h"
#include "qdrt/strings/QDString.h"

class QDFile {
public:
    // Access bits of open.
    static constexpr uint32_t kAccessRead = 1;
    static constexpr uint32_t kAccessWrite = 2;
    // Create dispositions of open; any other value opens as kOpenAlways without its checks and rewind.
    static constexpr uint32_t kCreateNew = 1;     // fails when the file exists
    static constexpr uint32_t kCreateAlways = 2;  // an existing file is emptied
    static constexpr uint32_t kOpenExisting = 3;  // fails when the file does not exist
    static constexpr uint32_t kOpenAlways = 4;    // a missing file is created
    // Open flag: flush after every write.
    static constexpr uint32_t kFlagAutoFlush = 0x800;
    // Attribute bits.
    static constexpr uint32_t kAttributeNormal = 1;  // none of the others
    static constexpr uint32_t kAttributeDirectory = 8;
    static constexpr uint32_t kAttributeReadOnly = 64;  // the owner may read but not write

    QDFile() = default;
    // Closes the file; a failure is reported in the log.
    ~QDFile();
    QDFile(const QDFile&) = delete;
    QDFile& operator=(const QDFile&) = delete;

    // Opens path with the access bits and create disposition. 2009 (QDError::eExists) "QDFile::open() -
    // file already exists." for kCreateNew on an existing file, 2008 (QDError::eNotFound) "QDFile::open() -
    // file does not exist." for kOpenExisting on a missing one; "fopen()" when the stream cannot be opened.
    // Reading and writing share the stream position, except that writes of a file opened for writing
    // without kCreateNew or kCreateAlways go to its end. A failed open leaves the object closed.
    QDResult open(const QDString& path, uint32_t access, uint32_t creation, uint32_t flags);
    // 2000 without a file. The stream is gone after the call whatever fclose answered; its failure is
    // "fclose()" with errno.
    QDResult close();
    // QDStatus::eYes while a file is open, else eNo.
    QDResult isOpen() const;

    // Moves the position: origin 1 from the current position, 2 from the end, any other from the start.
    QDResult seek(int64_t offset, uint32_t origin);
    // Reads up to size bytes; *bytesRead the count, *endOfFile whether a short read met the end (each when
    // given). A short read is 2000. A size of 0 gives 2005 (QDError::eBadParameter), outputs untouched.
    QDResult read(void* buffer, size_t size, bool* endOfFile, size_t* bytesRead);
    // The next line without its line feed (a carriage return before it stays), up to the first NUL among
    // its bytes; lines have no length limit. 2014 (QDError::eEnd) "QDFile::readLine() - End of file
    // reached" at the end with no byte read. The line is emptied first in every case.
    QDResult readLine(QDString& line);
    // Writes size bytes; *written the count (when given). A short write is 2010 without text, written
    // untouched.
    QDResult write(const void* data, size_t size, size_t* written);
    // The text's bytes, then "\n" with newline. A null text gives 2021.
    QDResult writeString(const QDString& text, bool newline);
    QDResult writeString(const char* text, bool newline);
    QDResult getPosition(uint64_t& position);
    // The open file's size; 0 with 2000 when it cannot be read.
    QDResult getSize(uint64_t& size);
    // Cuts or extends the file to size bytes and moves the position there.
    QDResult setSize(int64_t size);
    QDResult flush();
    // Reads and writes go through a buffer of size bytes (instead of the C library's own of a block),
    // so that reading a file piece by piece asks the system once per size bytes. Only between open and
    // the first read or write. 2021 without an open file, 2005 for a size of 0, 2004 when the buffer
    // cannot be had; "setvbuf()" when the stream refuses it.
    QDResult setBufferSize(size_t size);

    // QDStatus::eYes when the file (or folder) opens for reading, else eNo.
    static QDResult exists(const QDString& path);
    // 2006 (QDError::eNoAccess) without text unless the file is known not to be read-only (a missing file
    // included); else "unlink()" with errno on failure.
    static QDResult remove(const QDString& path);
    // QDStatus::eYes when getAttributes gives the read-only bit, else eNo.
    static QDResult isReadOnly(const QDString& path);
    // 2009 without text when to exists; an existing target is never replaced.
    static QDResult rename(const QDString& from, const QDString& to);
    // Copies from into to (which must not exist with failIfExists, else is emptied first).
    static QDResult copy(const QDString& from, const QDString& to, bool failIfExists);
    static QDResult getFileSize(const QDString& path, uint64_t& size);
    // The attribute bits of the file; zeroed first. "_wstat()" with errno on failure.
    static QDResult getAttributes(const QDString& path, uint32_t& attributes);
    // A file: owner read only (0400) with kAttributeReadOnly, else owner read and write (0600); group and
    // others lose every permission. A folder keeps its mode but for the write bits: none with
    // kAttributeReadOnly, else the owner's added.
    static QDResult setAttributes(const QDString& path, uint32_t attributes);
    static QDResult setReadOnly(const QDString& path, bool readOnly);
    // The status-change, access and modification times; each output may be null.
    static QDResult getFileTimes(const QDString& path, QDFileTime* changed, QDFileTime* accessed,
                                 QDFileTime* modified);
    // Sets the access and modification times; one not given keeps the file's present time.
    static QDResult setFileTimes(const QDString& path, const QDFileTime* accessed,
                                 const QDFileTime* modified);
    // The bytes free to an unprivileged user on the file system of path; 0 on failure.
    static QDResult getFreeSpace(const QDString& path, uint64_t& bytes);
    // Creates a new empty file (owner read and write) named directory/prefixXXXXXX with the X made unique,
    // and gives its path. An empty directory gives 2005 without text.
    static QDResult createTempFile(const QDString& directory, const QDString& prefix, QDString& name);
    // A unique path that does not exist: a temporary file is created and removed again.
    static QDResult getTempFileName(const QDString& directory, const QDString& prefix, QDString& name);
    // The name for one of the indices 0 to maxIndex of a pattern with one integer conversion (such as
    // "log%d.txt"): the lowest index whose file does not exist. With rotate the file of the index after it
    // (0 after maxIndex) is removed, so that files written one per call cycle through the indices leaving
    // one gap; when every index is taken, the file of index 0 is removed and named. Without rotate and
    // with no free index, 2011 (QDError::eTooMany) and name untouched. A pattern with other conversions
    // gives 2005.
    static QDResult makeRotatingFileName(const QDString& pattern, int32_t maxIndex, bool rotate,
                                         QDString& name);

private:
    // Writes the bytes without the flush of autoFlush.
    QDResult writeBytes(const void* data, size_t size, size_t* written);

    FILE* handle_ = nullptr;  // the open stream; null while closed
    bool autoFlush_ = false;  // flush after every write; set by kFlagAutoFlush, cleared only by construction
    // The stream's buffer given by setBufferSize; let go after the stream is closed. Empty: the C
    // library's own.
    std::unique_ptr<char[]> buffer_;
};
