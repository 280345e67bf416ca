// The base of an owner that resolves host names on its scheduler: a literal address is answered
// inside resolve, any other host becomes one pending look-up on the scheduler's inter-thread pool,
// reported to the owner's IDnsQueryListener operations on the scheduler's thread. The owner
// implements those two operations (calling reset from them) and createQuery (see
// JDnsResolveRefHelper). Scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IDnsQueryListener.h"
#include "sockets/jscheduler/JDnsQueryRefTask.h"

namespace sockets::jscheduler {

class IScheduler;

class JDnsResolveHelperBase : public IDnsQueryListener {
public:
    // A literal IPv4 or IPv6 host: onDnsQueryResolved with it, inside this call. Any other host: a
    // look-up on the scheduler's pool. A look-up still pending is cancelled first, so that the
    // owner never hears the answer for an earlier host.
    void resolve(const QDString& host, IScheduler* scheduler);
    // Withdraws the pending look-up, if any: its listener is cleared and its completion removed
    // from the scheduler; the resolver call itself runs on to its end on the worker.
    void cancel(IScheduler* scheduler);
    // Forgets the pending look-up (the owner's handlers call it).
    void reset() { pendingQuery_.reset(); }

protected:
    // A new look-up whose listener is the owner, held weakly.
    virtual std::shared_ptr<JDnsQueryRefTask> createQuery() = 0;

private:
    std::shared_ptr<JDnsQueryRefTask> pendingQuery_;  // empty when none
};

}  // namespace sockets::jscheduler
