// A log file as a line target: UTF-8 text that starts with the byte-order mark EF BB BF, one record a line.
// Owns the open file; every operation on it takes the file's lock, so lines from several threads never
// interleave. The file is created owner-only and never through a symbolic link, because it lives at a
// predictable path in a shared folder. A created file is held with an exclusive advisory lock while it is
// open, so that another process (or another open here) never empties it or writes into it; a file whose
// lock nobody holds may be removed (removeUnused), which takes the lock for the removal. A caller that
// names its files in their own first lines (a mark) has only such files emptied or removed, whatever
// else has come to stand at their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/log/ILogTarget.h"

class QDLogFile : public ILogTarget, private QDNoncopyable {
public:
    // How create went.
    enum class Creation {
        eCreated,   // open, holding the byte-order mark
        eUnlocked,  // as eCreated, but the file system refused the lock: other opens are not kept out
        eInUse,     // another open file holds the lock; left untouched
        eForeign,   // create with a mark: an existing file that neither carries it nor is empty; untouched
        eFailed,
    };

    // How far into a file its mark is looked for: 8 MiB. A caller's first line follows the records the
    // logger replays into a new file, at most 100 lines of at most 64 KiB, and the banner.
    static constexpr size_t kMarkWindow = 8 * 1024 * 1024;

    QDLogFile() = default;
    // Closes an open file.
    ~QDLogFile() override;

    // Creates the file, or empties an existing one, and writes the byte-order mark; the file is made 0600
    // and locked until it is closed. A file already open here is closed first. eInUse when another open
    // file, of this process or another, holds the lock. eUnlocked when the lock fails for another reason
    // (ENOLCK on some file systems): the file is then used without it. A file removed from path while
    // create waited for its lock is not used: create starts over at path. eFailed for a null path, a path
    // whose last component is a symbolic link, an existing file that is not a regular file of this user
    // with a single link (left untouched), or any open or write failure. No file is open but after
    // eCreated or eUnlocked. Given a mark, an existing file is emptied only when the mark occurs within
    // its first kMarkWindow bytes or when it holds no more than the byte-order mark (nothing is lost
    // then), as found while holding its lock: eForeign otherwise, and eFailed when it cannot be read, the
    // file left as it is either way.
    Creation create(const char* path, const char* mark = nullptr);
    // With append, opens an existing file for appending, without a byte-order mark, and makes it 0600; a
    // missing file gives false and is not created, and so does anything but a regular file of this user
    // with a single link. Without append, true when create gave eCreated or eUnlocked.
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
    // Releases the lock and closes the file; true without one or when closing succeeded. The file is
    // forgotten either way. The lock goes even while a child process forked meanwhile still holds the file.
    bool close();
    bool isOpen();

    // Removes the file at path when no open file holds its lock and mark (not null) occurs within its
    // first kMarkWindow bytes, holding the lock itself while it looks and removes, so that nobody starts to
    // use the file meanwhile; a final symbolic link is not followed. 2000 when removed; 2029 when another
    // open file holds the lock; 2008 when nothing is there (or another remover took it first); 2017 when
    // the file does not carry mark (an empty one included); 2006 for anything but a regular file of this
    // user with a single name; the failed call's error otherwise (a lock refused for another reason than
    // being held included). Whatever is not removed stays as it was.
    static QDResult removeUnused(const char* path, const char* mark);

private:
    friend class QDLogFileTestPeer;

    // Tries the exclusive lock on descriptor without waiting, as flock does: 0, or -1 with errno.
    using LockCall = int (*)(int descriptor);

    // Opens path with flags (never following a final symbolic link) as a stream of mode; the caller holds
    // mLock and has closed any earlier file. Without O_APPEND the file is locked and emptied first, and
    // with a mark only when create(path, mark) would empty it.
    Creation openLocked(const char* path, int flags, const char* mode, const char* mark);
    bool closeLocked();

    // Takes the lock on descriptor: eCreated when taken, eInUse when another open file holds it, eUnlocked
    // when it was refused for another reason.
    static Creation takeLock(int descriptor);
    // flock, or a test's stand-in.
    static LockCall& lockCall();

    std::mutex mLock;       // guards mFile and every operation on it
    FILE* mFile = nullptr;  // owned; null when no file is open
};
