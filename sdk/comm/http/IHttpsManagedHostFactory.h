// Makes the hosts of a host manager. Held by shared pointer by the manager; scheduler thread only.
#pragma once

#include <memory>

#include "comm/http/IHttpsManagedHost.h"
#include "comm/http/IHttpsManagedHostListener.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class IHttpsManagedHostFactory {
public:
    virtual ~IHttpsManagedHostFactory() = default;

    // A host on the scheduler that reports to listener (held weakly).
    virtual QDResult createManagedHost(sockets::jscheduler::IScheduler* scheduler,
                                       const std::weak_ptr<IHttpsManagedHostListener>& listener,
                                       IHttpsManagedHostPtr& host) = 0;
};

using IHttpsManagedHostFactoryPtr = std::shared_ptr<IHttpsManagedHostFactory>;

}  // namespace comm::http
