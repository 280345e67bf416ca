#include "endpoint/sdk/api/RuntimeTurn.h"

#include <condition_variable>
#include <mutex>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/RuntimeLockHold.h"

namespace endpoint::sdk::api {

namespace {

struct Turns {
    QDMutex lock{"OvoAuthSDKRuntimeLock"};
    // Guards stopping, and orders a refused waiter's try against the holder's release, so that the
    // waiter never misses the wake-up.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;  // the holder of lock stops the library; guarded by mutex
};

// Never destroyed: a host's exit handler may still stop the library.
Turns& turns() {
    static Turns* const shared = new Turns();
    return *shared;
}

}  // namespace

RuntimeTurn::RuntimeTurn() {
    Turns& shared = turns();
    if (!HostCalls::isInsideCall()) {
        RuntimeLockHold::reportFailure("lock", shared.lock.lock());
        held_ = true;
        return;
    }
    std::unique_lock<std::mutex> guard(shared.mutex);
    while (true) {
        const QDResultCode taken = shared.lock.tryLock();
        if (taken == QDStatus::eYes) {
            held_ = true;
            return;
        }
        if (taken != QDStatus::eNo) {
            // A lock that cannot be tried would leave this loop waiting for nothing.
            RuntimeLockHold::reportFailure("lock", taken);
            return;
        }
        if (shared.stopping) {
            return;
        }
        shared.changed.wait(guard);
    }
}

RuntimeTurn::~RuntimeTurn() {
    if (!held_) {
        return;
    }
    Turns& shared = turns();
    {
        std::lock_guard<std::mutex> guard(shared.mutex);
        if (marksStop_) {
            shared.stopping = false;
        }
        RuntimeLockHold::reportFailure("unlock", shared.lock.unlock());
    }
    shared.changed.notify_all();
}

void RuntimeTurn::markStop() {
    Turns& shared = turns();
    {
        std::lock_guard<std::mutex> guard(shared.mutex);
        if (shared.stopping) {
            // A stop nested in the holder's own (the binding's terminate around the library's).
            return;
        }
        shared.stopping = true;
        marksStop_ = true;
    }
    shared.changed.notify_all();
}

}  // namespace endpoint::sdk::api
