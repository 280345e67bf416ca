// The common part of the stages that read from an HTTP connection (the response head, the body):
// asks the connect manager for the connection, watches it for readability and hands every readable
// moment to the derived stage's handleReadable. An inactivity time-out (0: none) bounds silence:
// every successful read re-arms it, and its expiry gives the stage up. After cancel the stage is
// silent: late notifications, a late connection and late readiness are ignored. Owned by a shared
// pointer before it starts; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpConnectionRequest.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/ISocketConnectManagerListener.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jhttp {

class JHttpStageReadBase : public jscheduler::JStageBase,
                           public jscheduler::ISocketEvent,
                           public jscheduler::ISocketConnectManagerListener,
                           public jscheduler::JTimeoutHelperT<JHttpStageReadBase>,
                           public std::enable_shared_from_this<JHttpStageReadBase> {
public:
    using IScheduler = jscheduler::IScheduler;
    using ISocketConnectManagerPtr = jscheduler::ISocketConnectManagerPtr;
    using JSocketPtr = jscheduler::JSocketPtr;

    JHttpStageReadBase() = default;
    JHttpStageReadBase(const JHttpStageReadBase&) = delete;
    JHttpStageReadBase& operator=(const JHttpStageReadBase&) = delete;
    ~JHttpStageReadBase() override;

    void setSocketManager(const ISocketConnectManagerPtr& manager) { socketManager_ = manager; }
    // Told the response once the stage has it; raw, not owned.
    void setResponseListener(IHttpResponseListener* listener) { responseListener_ = listener; }
    // Milliseconds of silence the stage bears; 0: no limit.
    void setIoTimeout(uint32_t ms) { ioTimeout_ = ms; }

    // Clears the cancelled mark, tells the host it started, arms the inactivity time-out and asks
    // the manager for the connection.
    void start(IScheduler* scheduler) override;
    // Silences the stage: stops watching the connection and the time-out; the host is not told.
    void cancel() override;

    // Nothing after cancel; otherwise stop watching and the time-out, then tell the host.
    void notifyCompleted() override;
    void notifyFailed(QDResult result) override;
    void notifyCancelled() override;

    // A readable connection goes to handleReadable.
    void handleSocketEvent(const JSocketPtr& socket, uint32_t events) override;
    // Keeps the connection and watches it for readability; reads at once when the connection holds
    // input already (JSocket::hasPendingInput: bytes read ahead, a known end), since no readiness
    // report would come for it. A failed watch fails the stage with 4004.
    void handleSocketConnected(const JSocketPtr& socket) override;
    void handleSocketConnectFailed(const QDResult& result) override;

protected:
    // The connection is readable, or may hold bytes already read ahead.
    virtual void handleReadable() = 0;
    // The inactivity time-out expired: the stage gives up.
    void _onTimeout() override;

    // Back to the state as made, keeping the task of the time-out; for a stage whose last step got
    // its connection and ended, which nothing from that step can reach any more.
    void reset();
    // Re-arms the inactivity time-out, when one is set.
    void rearmInactivityTimer();
    // Watches the connection for readability: 2020 "No socket to monitor" without one, otherwise
    // the monitor's answer.
    QDResult watchReadable();
    // Stops watching the connection, when this stage watches it.
    void stopWatching();

    IScheduler* getScheduler() const { return scheduler_; }
    const JSocketPtr& getSocket() const { return socket_; }
    // Stops watching the connection and drops the stage's pointer to it (the connection itself
    // stays open).
    void forgetSocket() {
        stopWatching();
        socket_.reset();
    }
    const ISocketConnectManagerPtr& getSocketManager() const { return socketManager_; }
    IHttpResponseListener* getResponseListener() const { return responseListener_; }
    uint32_t getIoTimeout() const { return ioTimeout_; }
    bool isCancelled() const { return cancelled_; }

private:
    // Stops watching and the time-out, unless the stage was cancelled; false after cancel.
    bool endStep();

    ISocketConnectManagerPtr socketManager_;
    IHttpResponseListener* responseListener_ = nullptr;  // not owned
    JSocketPtr socket_;                                  // set when the connection is handed over
    uint32_t ioTimeout_ = 0;
    bool cancelled_ = false;
    // What the manager calls back, made at the first start.
    jscheduler::JWeakSelfAs<jscheduler::ISocketConnectManagerListener> connectListener_;
    // Start's request for the connection: one handed over inside it finds the time-out armed
    // just before.
    JHttpConnectionRequest connection_;
    // The scheduler reports the connection to this stage; a later stage on the same connection
    // may watch it in its turn, which this stage must then leave alone.
    bool watching_ = false;
};

}  // namespace sockets::jhttp
