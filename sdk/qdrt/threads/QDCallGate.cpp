/*
 * Gates track the calls under way and let a closer wait until they end. All gates share one
 * never-destroyed lock, condition and record. Enter adds the thread to the gate's callers and to
 * the shared calling list, leave removes one entry of each and wakes every closer, and close marks
 * the gate and sleeps while a call remains. A closer does not wait for a caller that is itself
 * waiting for the closer, directly or through other closing gates, since neither could go on.
 */
#include "qdrt/threads/QDCallGate.h"

#include <algorithm>
#include <map>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"

namespace {

// What every gate shares: the lock, the condition a closer waits on, the gate each closer waits for,
// by thread, and the threads of the calls under way through any gate (one entry a call).
struct GateWaits {
    QDMutex mutex{"QDCallGate"};
    QDCondition callLeft;
    std::map<std::thread::id, const QDCallGate*> closers;
    std::vector<pthread_t> calling;
};

// Never destroyed: a gate closed by a static destructor at exit still finds it.
GateWaits& gateWaits() {
    static GateWaits* const shared = new GateWaits();
    return *shared;
}

}  // namespace

bool QDCallGate::enter() {
    GateWaits& shared = gateWaits();
    QDMutexLock lock(shared.mutex);
    // A closed gate refuses new calls, apart from the cases admitsLocked allows.
    if (!admitsLocked(std::this_thread::get_id())) {
        return false;
    }
    callers_.push_back(std::this_thread::get_id());
    shared.calling.push_back(pthread_self());
    return true;
}

void QDCallGate::leave() {
    GateWaits& shared = gateWaits();
    QDMutexLock lock(shared.mutex);
    // Only one entry is removed, so a thread that entered twice stays a caller until its outer
    // leave.
    const auto self = std::find(callers_.begin(), callers_.end(), std::this_thread::get_id());
    if (self != callers_.end()) {
        callers_.erase(self);
        const auto call = std::find_if(shared.calling.begin(), shared.calling.end(), [](pthread_t thread) {
            return pthread_equal(thread, pthread_self()) != 0;
        });
        if (call != shared.calling.end()) {
            shared.calling.erase(call);
        }
    }
    if (!shared.closers.empty()) {
        // Broadcast because closers of different gates share one condition. Each rechecks its own
        // gate.
        qdReportResultIfError(QDLogLevel::eError, shared.callLeft.broadcast(), QD_LOCATION);
    }
}

void QDCallGate::close() {
    GateWaits& shared = gateWaits();
    const std::thread::id self = std::this_thread::get_id();
    QDMutexLock lock(shared.mutex);
    closed_ = true;
    // A thread that closes the same gate again is recorded once.
    if (std::find(closedOn_.begin(), closedOn_.end(), self) == closedOn_.end()) {
        closedOn_.push_back(self);
    }
    while (hasCallToWaitFor(self)) {
        // Recorded before sleeping, so other threads' waitsFor and admitsLocked see this thread
        // waiting.
        shared.closers[self] = this;
        const QDResult waited = shared.callLeft.wait(shared.mutex, QDSync::kWaitForever);
        shared.closers.erase(self);
        if (waited._isQDResultError()) {
            // A condition that cannot be waited on would leave this loop spinning.
            qdReportResult(QDLogLevel::eError, waited, QD_LOCATION);
            return;
        }
    }
}

bool QDCallGate::admits() const {
    QDMutexLock lock(gateWaits().mutex);
    return admitsLocked(std::this_thread::get_id());
}

bool QDCallGate::admitsLocked(std::thread::id thread) const {
    if (!closed_) {
        return true;
    }
    // A closed gate refuses a thread with no call under way through it, and any thread that closed
    // it.
    if (std::find(callers_.begin(), callers_.end(), thread) == callers_.end() ||
        std::find(closedOn_.begin(), closedOn_.end(), thread) != closedOn_.end()) {
        return false;
    }
    // A closer that waits here waits for every caller that runs, and thread runs.
    const auto& closers = gateWaits().closers;
    return std::any_of(closers.begin(), closers.end(),
                       [this](const auto& closer) { return closer.second == this; });
}

bool QDCallGate::isInCall(pthread_t thread) {
    GateWaits& shared = gateWaits();
    QDMutexLock lock(shared.mutex);
    return std::any_of(shared.calling.begin(), shared.calling.end(),
                       [thread](pthread_t caller) { return pthread_equal(caller, thread) != 0; });
}

// Calls of the closer itself are skipped. For example, A closes G while B calls through G, and B
// is closing H while A calls through H. Then waitsFor(B, A) is true, so A does not wait for B.
bool QDCallGate::hasCallToWaitFor(std::thread::id closer) const {
    for (const std::thread::id caller : callers_) {
        std::vector<std::thread::id> seen;
        if (caller != closer && !waitsFor(caller, closer, seen)) {
            return true;
        }
    }
    return false;
}

bool QDCallGate::waitsFor(std::thread::id waiter, std::thread::id target,
                          std::vector<std::thread::id>& seen) {
    // The visited list ends cycles among waiting closers.
    if (std::find(seen.begin(), seen.end(), waiter) != seen.end()) {
        return false;
    }
    seen.push_back(waiter);
    const auto waited = gateWaits().closers.find(waiter);
    if (waited == gateWaits().closers.end()) {
        return false;
    }
    // The waiter's own call through the gate it waits on is skipped.
    for (const std::thread::id caller : waited->second->callers_) {
        if (caller != waiter && (caller == target || waitsFor(caller, target, seen))) {
            return true;
        }
    }
    return false;
}
