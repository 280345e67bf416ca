// Test access to QDLogFile: for the peer's lifetime every attempt of a log file to take its lock goes to
// a stand-in instead of flock, so that a test can refuse the lock as a file system would, make the file
// unreadable, or act between a file's open and its lock. Header-only: for test programs, never for the
// library.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "qdrt/log/QDLogFile.h"

class QDLogFileTestPeer {
public:
    // Tries the exclusive lock on descriptor without waiting: 0, or -1 with errno.
    using LockCall = QDLogFile::LockCall;

    explicit QDLogFileTestPeer(LockCall call) : previous_(QDLogFile::lockCall()) {
        QDLogFile::lockCall() = call;
    }
    ~QDLogFileTestPeer() { QDLogFile::lockCall() = previous_; }
    QDLogFileTestPeer(const QDLogFileTestPeer&) = delete;
    QDLogFileTestPeer& operator=(const QDLogFileTestPeer&) = delete;

    // The lock call itself, for stand-ins that pass some calls on.
    static int lock(int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB); }
    // The lock call, but on a write-only descriptor of the same file put in descriptor's place, so that
    // reading the file through it fails from then on, as it would for a file that cannot be read.
    static int lockUnreadable(int descriptor) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
        const int writeOnly = open(self.c_str(), O_WRONLY | O_CLOEXEC);
        if (writeOnly < 0) {
            return -1;
        }
        const int replaced = dup2(writeOnly, descriptor);
        close(writeOnly);
        return replaced < 0 ? -1 : lock(descriptor);
    }

private:
    const LockCall previous_;
};
