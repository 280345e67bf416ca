// A stand-alone host resolver: resolves one host at a time on a scheduler and reports to a weakly
// held listener on that scheduler's thread. Scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IDnsQueryListener.h"

namespace sockets::jscheduler {

class IScheduler;

class IDnsResolver {
public:
    virtual ~IDnsResolver() = default;

    virtual void setListener(const std::weak_ptr<IDnsQueryListener>& listener) = 0;
    // Resolves host on scheduler (a literal address answers inside the call); replaces a pending
    // look-up.
    virtual void resolve(const QDString& host, IScheduler* scheduler) = 0;
    // Withdraws the pending look-up; the listener hears nothing of it.
    virtual void cancel() = 0;
};

}  // namespace sockets::jscheduler
