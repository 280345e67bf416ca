// A hold of one of the runtime's process-wide start-and-stop locks for a scope, on any thread. Such a
// lock is made on first use and never destroyed, so that a host's exit handler may still stop the
// library after static destruction has begun. Lock and unlock failures do not stop the caller: they are
// logged as warnings.
#pragma once

#include "qdrt/threads/QDMutex.h"

namespace endpoint::sdk::api {

class RuntimeLockHold {
public:
    // Locks mutex, which must outlive the hold.
    explicit RuntimeLockHold(QDMutex& mutex);
    ~RuntimeLockHold();
    RuntimeLockHold(const RuntimeLockHold&) = delete;
    RuntimeLockHold& operator=(const RuntimeLockHold&) = delete;

    // A lock named name, made once per call site and never destroyed.
    static QDMutex* makeLock(const char* name) { return new QDMutex(name); }
    // Logs the failure of operation ("lock", "unlock") as a warning; nothing for 2000.
    static void reportFailure(const char* operation, QDResultCode code);

private:
    QDMutex& mutex_;  // not owned
};

}  // namespace endpoint::sdk::api
