// One operation the library accepted from a host and owes one outcome (a sent request, a token request,
// a revoke), as the adapter of its host handler sees it; each such adapter derives from it. The host
// hears the first outcome only: the operation's own, or the library's stop when that comes first (see
// AcceptedOperations), which tells 2007 "Library stopped before the <what> ended" unless the host
// withdrew the operation. What runs the operation once the host let go of its own object (a released
// request's handle parks the session layer's request, a released authoriser its internal authoriser)
// is kept here until that outcome, so that a host may start an operation, let go at once and still hear
// it. Held by shared pointer by what runs the operation and by what parks with it; any thread.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "endpoint/sdk/api/HostCalls.h"
#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api {

class AcceptedOperation {
public:
    virtual ~AcceptedOperation() = default;
    AcceptedOperation(const AcceptedOperation&) = delete;
    AcceptedOperation& operator=(const AcceptedOperation&) = delete;

    // Keeps runner until the outcome; nothing once it came.
    void keep(std::shared_ptr<void> runner);
    // The host aborted the operation: the stop tells it nothing. An outcome the operation handed over
    // before still reaches the host.
    void withdraw();
    // The library stops before the operation ended: the host hears 2007 "Library stopped before the
    // <what> ended" unless it heard the outcome or withdrew; what was kept goes after the call.
    void stop();
    // The operation could not be started after all: true when the host is to hear nothing of it, so
    // that its call answers the failure; false when the host heard an outcome already (the stop's,
    // which may come while the operation starts), so that its call answers as for one under way.
    bool refuse();

protected:
    // what names the operation in the stop's text ("request", "revoke", ...); a literal.
    explicit AcceptedOperation(const char* what) : what_(what) {}

    // Calls call(), a call into the host, through the door of the run that accepted the operation
    // (HostCalls::runThrough): a thread its stop went on without (another session's worker, when the
    // host stopped the library from a callback) is turned away by that door, never let through by a
    // later run's. True when it ran.
    template <class Call>
    bool callHost(Call&& call) {
        return HostCalls::runThrough(door_, std::forward<Call>(call));
    }
    // The door callHost passes, for a helper that calls the host on the operation's behalf.
    const HostCalls::Door& door() const { return door_; }

    // The operation's own outcome, told the host by tell() when it is the first, inside the door to the
    // host's code (callHost) so that the stop waits for it; what was kept goes after it. The outcome is
    // taken only once inside: a call the shut door turns away leaves it to the stop, which shuts the
    // door only after it has told the host 2007; one taken is told, tell's calls into the host passing
    // the door again while the stop waits for this one. tell's answer, or 2000 when it did not run.
    template <class Tell>
    QDResult tellOutcome(Tell&& tell) {
        std::shared_ptr<void> kept;
        QDResult told = QDError::eNoError;
        callHost([&] {
            if (takeOutcome(kept)) {
                told = std::forward<Tell>(tell)();
            }
        });
        return told;
    }
    // The operation's own failure as its outcome, as tellOutcome: tellFailure's answer, or 2000 when
    // the host heard an outcome before.
    QDResult failOnce(const QDResult& failure);
    // The host hears failure, the operation's own or the stop's, as its last word; the outcome is
    // taken already. 2000, or the failure to tell it.
    virtual QDResult tellFailure(const QDResult& failure) = 0;

private:
    // The first outcome only: true, with what was kept in kept, for the caller to let go once the
    // host's call is over; false for every later one, which the host must not hear.
    bool takeOutcome(std::shared_ptr<void>& kept);

    const char* const what_;
    const HostCalls::Door door_ = HostCalls::current();  // of the run that accepted the operation
    std::mutex mutex_;
    std::shared_ptr<void> runner_;  // parked by keep until the outcome; guarded by mutex_
    bool ended_ = false;            // an outcome was taken; guarded by mutex_
    bool withdrawn_ = false;        // the host aborted; guarded by mutex_
};

}  // namespace endpoint::sdk::api
