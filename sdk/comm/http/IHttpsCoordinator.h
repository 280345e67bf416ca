// One HTTP/1.x exchange on a request host's connection, as the host starts and cancels it. Held by
// shared pointer by the host while the exchange runs; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class IHttpsCoordinator {
public:
    virtual ~IHttpsCoordinator() = default;

    // Runs the exchange on the scheduler: ioTimeoutMs for the header and body stages, overallTimeoutMs
    // for the whole.
    virtual void start(sockets::jscheduler::IScheduler* scheduler, uint32_t ioTimeoutMs,
                       uint32_t overallTimeoutMs) = 0;
    // Stops the exchange.
    virtual void cancel() = 0;
    // Right after the exchange completed, for a host that watches its idle connection's readability
    // until the next request: whether its response lets the connection be kept for another one.
    virtual bool mayKeepConnection() const = 0;
};

using IHttpsCoordinatorPtr = std::shared_ptr<IHttpsCoordinator>;

}  // namespace comm::http
