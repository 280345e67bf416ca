// Test access to QDLogFile: for the peer's lifetime every attempt of a log file to take its lock goes to
// a stand-in instead of flock, so that a test can refuse the lock as a file system would, or act between
// a file's open and its lock. Header-only: for test programs, never for the library.
#pragma once

#include <sys/file.h>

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

private:
    const LockCall previous_;
};
