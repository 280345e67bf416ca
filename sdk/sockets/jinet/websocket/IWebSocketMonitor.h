// What the WebSocket pipeline needs of the monitor between the socket's readiness reports and its
// user: write readiness for the output frame stream while frames wait, and the keep-alive timer that
// every written frame re-arms. Owned by the output frame stream; used on the socket's scheduler
// thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {
class IScheduler;
class ISocketEvent;
}  // namespace sockets::jscheduler

namespace sockets::jinet {

class IWebSocketMonitor {
public:
    IWebSocketMonitor() = default;
    IWebSocketMonitor(const IWebSocketMonitor&) = delete;
    IWebSocketMonitor& operator=(const IWebSocketMonitor&) = delete;
    virtual ~IWebSocketMonitor() = default;

    // The socket user's monitoring (JSocketFilter::monitor): events (bits of ISocketEvent::Event) and
    // a listener start it, or replace what was asked; no events or no listener ends it.
    virtual QDResult monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                             jscheduler::ISocketEvent* listener) = 0;
    // The listener that takes write readiness, or none: write readiness is asked of the layer below
    // exactly while one is set. Not owned: the output frame stream, which owns the monitor.
    virtual QDResult setOutputListener(jscheduler::ISocketEvent* listener) = 0;
    // While monitoring: the next keep-alive ping is due a full interval from now.
    virtual QDResult restartKeepAliveTimer() = 0;
    // While monitoring: no keep-alive ping is due until the timer is restarted.
    virtual void stopKeepAliveTimer() = 0;
    // The scheduler of the monitoring; null when idle.
    virtual jscheduler::IScheduler* getScheduler() const = 0;
};

using IWebSocketMonitorPtr = std::shared_ptr<IWebSocketMonitor>;

}  // namespace sockets::jinet
