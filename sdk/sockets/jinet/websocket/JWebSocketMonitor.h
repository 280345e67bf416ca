// Sits between a WebSocket socket's readiness reports and the pipeline. It registers with the layer
// below for what the socket's user asked, plus write readiness while the output frame stream waits
// to write (its output listener); write readiness goes to the stream first, and the user hears only
// the events it asked for. While the user monitors the socket, a keep-alive timer runs on the
// socket's scheduler: kKeepAliveIntervalMs after the last frame bytes written, the keep-alive agent
// sends a ping. Received data does not delay it, and the timer never closes the connection.
//
// States: idle (no scheduler, no timer, no registration) and monitoring (scheduler, user's events and
// listener stored, registered, timer armed). Destroying a monitor that monitors withdraws its
// registration and disarms its timer first.
//
// Always owned through a shared pointer (the timer refers to it weakly), by the output frame stream
// and the WebSocket filter. Shares the layer below; refers to the keep-alive agent weakly; points at
// the scheduler, the user's listener and the output listener without owning them: the scheduler
// outlives the monitoring, the listeners withdraw themselves. Used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketMonitor.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocketFilter.h"
#include "sockets/jscheduler/JTimeoutHelperLightT.h"

namespace sockets::jinet {

class JWebSocketMonitor : public IWebSocketMonitor,
                          public jscheduler::ISocketEvent,
                          public jscheduler::JTimeoutHelperLightT<JWebSocketMonitor>,
                          public std::enable_shared_from_this<JWebSocketMonitor> {
public:
    // Milliseconds without output after which a ping is sent.
    static constexpr uint32_t kKeepAliveIntervalMs = 30000;

    explicit JWebSocketMonitor(std::weak_ptr<IWebSocketKeepAliveAgent> keepAliveAgent);
    ~JWebSocketMonitor() override;

    // Events and a listener (and a scheduler, else 2005): stores them, registers with the layer
    // below (its failure returned with "Error occurred", the monitor then idle) and arms the timer
    // afresh; a monitor that monitors on another scheduler leaves it first. No events or no
    // listener: back to idle. Needs setNext (2035).
    QDResult monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                     jscheduler::ISocketEvent* listener) override;
    // Stores the listener; while monitoring, registers again when it changes. The registration's
    // failure is returned.
    QDResult setOutputListener(jscheduler::ISocketEvent* listener) override;
    QDResult restartKeepAliveTimer() override;
    void stopKeepAliveTimer() override;
    jscheduler::IScheduler* getScheduler() const override { return _scheduler; }

    // Write readiness to the output listener first, then to the user what it asked for.
    void handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& socket, uint32_t events) override;
    // The timer fired: a ping, if the keep-alive agent still exists; a failure goes nowhere. The
    // timer is armed again only by the ping's bytes being written.
    virtual void onKeepAliveTimeout();

    // The layer the monitor registers with.
    void setNext(const jscheduler::JSocketFilterPtr& next);

private:
    void _onTimeout() override;
    // Registers with the layer below for the user's events, plus write readiness while an output
    // listener is set: the layer below's answer as it is.
    QDResult registerBelow();
    // Withdraws the registration and disarms the timer; idle afterwards.
    void stop();

    std::weak_ptr<IWebSocketKeepAliveAgent> _keepAliveAgent;  // sends the pings; may be gone
    jscheduler::JSocketFilterPtr _next;                       // the layer below; null until setNext
    jscheduler::IScheduler* _scheduler = nullptr;             // while monitoring; null when idle
    uint32_t _events = 0;                                     // the user's events; 0 when idle
    jscheduler::ISocketEvent* _listener = nullptr;            // the user's; null when idle
    jscheduler::ISocketEvent* _outputListener = nullptr;      // the output frame stream while it waits
};

}  // namespace sockets::jinet
