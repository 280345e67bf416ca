// A log file as a line target: UTF-8 text that starts with the byte-order mark EF BB BF, one record a line.
// Owns the open file; every operation on it takes the file's lock, so lines from several threads never
// interleave. The file is created owner-only and never through a symbolic link, because it lives at a
// predictable path in a shared folder. A created file is held with an exclusive advisory lock while it is
// open, so that another process (or another open here) never empties it or writes into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/log/ILogTarget.h"

class QDLogFile : public ILogTarget, private QDNoncopyable {
public:
    // How create went.
    enum class Creation {
        eCreated,  // open, holding the byte-order mark
        eInUse,    // another open file holds the lock; left untouched
        eFailed,
    };

    QDLogFile() = default;
    // Closes an open file.
    ~QDLogFile() override;

    // Creates the file, or empties an existing one, and writes the byte-order mark; the file is made 0600
    // and locked until it is closed. A file already open here is closed first. eInUse when another open
    // file, of this process or another, holds the lock. eFailed for a null path, a path whose last
    // component is a symbolic link, an existing file that is not a regular file of this user with a single
    // link (left untouched), or any open or write failure. No file is open but after eCreated.
    Creation create(const char* path);
    // With append, opens an existing file for appending, without a byte-order mark, and makes it 0600; a
    // missing file gives false and is not created, and so does anything but a regular file of this user
    // with a single link. Without append, true when create gave eCreated.
    bool open(const char* path, bool append);
    // open with append.
    bool openExisting(const char* path);
    // Writes line (and "\n" when asked) and flushes. False for a null or empty line, without a file, or
    // when a write or the flush failed.
    bool write(const char* line, bool addNewline);
    // write(line, true).
    void write(const char* line) override;
    // The open file's size in bytes; 0 without a file or when it cannot be read.
    uint64_t size();
    // Cuts the file to at most size bytes, moving the cut back to the start of a UTF-8 character that
    // would be split (at most three bytes back), and leaves the write position there. False without a file,
    // when the bytes around the cut cannot be read, when four continuation bytes precede it, or when the
    // cut or the seek fails.
    bool truncate(uint64_t size);
    // Closes the file; true without one or when closing succeeded. The file is forgotten either way.
    bool close();
    bool isOpen();

private:
    // Opens path with flags (never following a final symbolic link) as a stream of mode; the caller holds
    // mLock and has closed any earlier file. Without O_APPEND the file is locked and emptied first.
    Creation openLocked(const char* path, int flags, const char* mode);
    bool closeLocked();

    std::mutex mLock;       // guards mFile and every operation on it
    FILE* mFile = nullptr;  // owned; null when no file is open
};
