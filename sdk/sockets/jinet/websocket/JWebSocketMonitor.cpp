#include "sockets/jinet/websocket/JWebSocketMonitor.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JWebSocketMonitor::JWebSocketMonitor(std::weak_ptr<IWebSocketKeepAliveAgent> keepAliveAgent)
    : _keepAliveAgent(std::move(keepAliveAgent)) {}

JWebSocketMonitor::~JWebSocketMonitor() {
    stop();
}

QDResult JWebSocketMonitor::monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                                    jscheduler::ISocketEvent* listener) {
    if (events == 0 || listener == nullptr) {
        stop();
        return QDError::eNoError;
    }
    QD_CHECK_PARAMETER(scheduler != nullptr);
    QD_CHECK_STATE(_next != nullptr);
    // The timer's task is queued on the scheduler it was armed on.
    if (_scheduler != nullptr && _scheduler != scheduler) {
        stop();
    }
    _scheduler = scheduler;
    _events = events;
    _listener = listener;
    const QDResult registered = registerBelow();
    if (registered._isQDResultError()) {
        cancelTimeout(_scheduler);
        _scheduler = nullptr;
        _events = 0;
        _listener = nullptr;
        return QD_ERROR_OCCURRED(registered);
    }
    startTimeout(_scheduler, kKeepAliveIntervalMs);
    return QDError::eNoError;
}

QDResult JWebSocketMonitor::setOutputListener(jscheduler::ISocketEvent* listener) {
    if (listener == _outputListener) {
        return QDError::eNoError;
    }
    _outputListener = listener;
    if (_scheduler != nullptr) {
        QD_RETURN_IF_ERROR(registerBelow());
    }
    return QDError::eNoError;
}

QDResult JWebSocketMonitor::restartKeepAliveTimer() {
    if (_scheduler != nullptr) {
        startTimeout(_scheduler, kKeepAliveIntervalMs);
    }
    return QDError::eNoError;
}

void JWebSocketMonitor::stopKeepAliveTimer() {
    if (_scheduler != nullptr) {
        cancelTimeout(_scheduler);
    }
}

void JWebSocketMonitor::handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& socket,
                                          uint32_t events) {
    if ((events & eWrite) != 0 && _outputListener != nullptr) {
        _outputListener->handleSocketEvent(socket, eWrite);
    }
    // Read after the output listener ran: it may have changed what is asked.
    const uint32_t asked = events & _events;
    if (asked != 0 && _listener != nullptr) {
        _listener->handleSocketEvent(socket, asked);
    }
}

void JWebSocketMonitor::onKeepAliveTimeout() {
    if (const IWebSocketKeepAliveAgentPtr agent = _keepAliveAgent.lock()) {
        // A ping that cannot be sent is not retried: the next frame written re-arms the timer.
        (void)agent->sendPing();
    }
}

void JWebSocketMonitor::setNext(const jscheduler::JSocketFilterPtr& next) {
    _next = next;
}

void JWebSocketMonitor::_onTimeout() {
    onKeepAliveTimeout();
}

QDResult JWebSocketMonitor::registerBelow() {
    const uint32_t events = _events | (_outputListener != nullptr ? uint32_t{eWrite} : 0u);
    return _next->monitor(_scheduler, events, this);
}

void JWebSocketMonitor::stop() {
    if (_scheduler == nullptr) {
        return;
    }
    // Idle is reached either way; a layer below that cannot withdraw (its socket is gone) reports
    // nothing more.
    (void)_next->monitor(_scheduler, 0, nullptr);
    cancelTimeout(_scheduler);
    _scheduler = nullptr;
    _events = 0;
    _listener = nullptr;
}

}  // namespace sockets::jinet
