// The door through which every call of the library into a host's code passes: outcome handlers,
// consumers, sources, redirect callbacks, delegates and the log listener. The library's stop closes it
// as its last step and waits until the calls under way on other threads have returned, so that nothing
// of the host's is called once terminate has returned and the host may free what it handed over; not
// waited for (QDCallGate) is a call on the stopping thread itself, since a host may stop the library
// from inside a callback, while a call nested in one under way on a thread the stop waits for still
// passes (QDCallGate). The next start of the common runtime opens a new door; a test that drives an
// adapter outside a run opens it as a start would. It also tells whether the calling thread is
// inside a host's call: a start or stop from there must not wait for a stop that waits for that call.
// Process-wide, made on first use and never destroyed; any thread.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/threads/QDCallGate.h"

namespace endpoint::sdk::api {

class HostCalls {
public:
    // The door of a run; never empty.
    using Door = std::shared_ptr<QDCallGate>;

    HostCalls() = delete;

    // Calls call(), a call into the host, unless the door is closed: true when it ran.
    template <class Call>
    static bool run(Call&& call) {
        return runThrough(current(), std::forward<Call>(call));
    }
    // As run, through door, the door of the run the caller belongs to (current when it was made): for
    // what a thread of the library may still call once its run's stop went on without it, which a later
    // start's door must not let through.
    template <class Call>
    static bool runThrough(const Door& door, Call&& call) {
        const Pass pass(door, true);
        if (!pass.entered()) {
            return false;
        }
        std::forward<Call>(call)();
        return true;
    }
    // As run, but a stop does not wait for the call: for a host's source, which the library mostly calls
    // on the thread of the host's own call that starts a sign-in, and which may wait there for a
    // terminate it had another thread run (one called on a session's worker, on a retry, is waited for
    // by that session's shutdown). Refused once the door is closed all the same, but for a call nested as
    // run's is.
    template <class Call>
    static bool runUnwaited(Call&& call) {
        const Pass pass(current(), false);
        if (!pass.entered()) {
            return false;
        }
        std::forward<Call>(call)();
        return true;
    }
    // The door of the moment.
    static Door current();
    // Whether the calling thread is inside a call into the host, on any level.
    static bool isInsideCall();
    // A closed door is replaced by an open one; an open one stays.
    static void open();
    // Turns every later call away until open, then waits for the calls under way as the opening says.
    static void close();

private:
    // One call through door, for its scope; waited tells whether a stop waits for it.
    class Pass {
    public:
        Pass(const Door& door, bool waited);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        bool entered() const { return entered_; }

    private:
        Door gate_;  // the door entered, kept until the call has left it; null when not waited
        bool entered_ = false;
    };
};

}  // namespace endpoint::sdk::api
