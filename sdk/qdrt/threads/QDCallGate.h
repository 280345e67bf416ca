// Lets calls through to a callee (a listener, a host's handler) until the gate closes, and lets the
// closer wait until the calls under way on other threads have returned, so that the callee may go once
// close returns. Not waited for: a call on the closing thread itself (a callee may close its own gate),
// and a call whose thread waits, directly or through other closers, for the closing thread: of two
// threads that close each other's gates from inside calls through them, one goes on without waiting,
// where both would otherwise wait for each other for ever. A call nested in one under way on the same
// thread still begins while a closer waits for that thread, since it ends before the closer returns; not
// on the thread that closed the gate itself, for which close has returned. One lock serves every gate,
// so that a closer can follow who waits for whom; a call takes it once to enter and once to leave. Any
// thread.
#pragma once

#include <pthread.h>

#include <thread>
#include <vector>

#include "qdrt/core/QDNoncopyable.h"

class QDCallGate : private QDNoncopyable {
public:
    QDCallGate() = default;
    ~QDCallGate() = default;

    // True when the call may begin, to be paired with leave on the same thread; false once closed, but
    // for a call nested as the opening says.
    bool enter();
    // Whether a call on this thread would begin now, as enter answers, for a call that does not enter.
    bool admits() const;
    void leave();
    // Turns every later call away, then waits as the opening says. A repeat waits again.
    void close();

    // Whether thread is inside a call through any gate: such a thread is in a callee's code, which the
    // library cannot make return.
    static bool isInCall(pthread_t thread);

private:
    // Whether waiter waits, directly or through other closers, for target to leave a gate; seen
    // holds the threads already followed. The shared lock is held.
    static bool waitsFor(std::thread::id waiter, std::thread::id target, std::vector<std::thread::id>& seen);
    // A call under way on another thread that close must wait for; the shared lock is held.
    bool hasCallToWaitFor(std::thread::id closer) const;
    // Whether a call on thread may begin: the gate is open, or a closer waits for thread's call under
    // way, which thread did not close itself. The shared lock is held.
    bool admitsLocked(std::thread::id thread) const;

    std::vector<std::thread::id> callers_;   // a thread per call under way; under the shared lock
    bool closed_ = false;                    // under the shared lock
    std::vector<std::thread::id> closedOn_;  // the threads that closed the gate; under the shared lock
};
