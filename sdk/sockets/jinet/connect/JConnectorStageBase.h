// The base of the connector stages: one step of a connection plan that a stage director runs in
// order (open the connection, then speak a protocol over it). All stages of a plan share one connect
// manager, which owns the plan's socket: the first stage makes it connect, every later stage gets
// the socket that is there already, at once, inside its start. A stage never hands the socket on
// itself; it reports to its host, and the next stage finds the same socket, with the filters the
// earlier stages pushed, in the manager. Each stage class adds its path bit to the manager, which
// gives the union of the plan's bits to every socket it makes.
//
// Owned by a shared pointer before it starts (the manager hears of it through a weak reference).
// Shares the manager and the socket; points at the configuration and the scheduler, which outlive
// it. Scheduler thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/ISocketConnectManagerListener.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jinet {

class JInetConfig;

class JConnectorStageBase : public jscheduler::JStageBase,
                            public jscheduler::ISocketConnectManagerListener,
                            public std::enable_shared_from_this<JConnectorStageBase> {
public:
    // No manager, socket, configuration or scheduler yet.
    explicit JConnectorStageBase(uint32_t pathBit);
    JConnectorStageBase(const JConnectorStageBase&) = delete;
    JConnectorStageBase& operator=(const JConnectorStageBase&) = delete;
    // Lets the socket and the manager go without closing the socket: the manager owns it. A watch
    // the stage still holds is withdrawn, since the scheduler only points at the stage.
    ~JConnectorStageBase() override;

    // Both are set on every stage of a plan before the plan starts. setConnectManager also adds
    // the stage's path bit to the manager.
    void setInetConfig(JInetConfig* config);
    void setConnectManager(const jscheduler::ISocketConnectManagerPtr& manager);

    // Tells the host the stage runs, then asks the manager for the socket; for every stage after
    // the first the manager answers inside this call, so startStage runs inside it. A run's socket
    // is the one the manager reports in that run.
    void start(jscheduler::IScheduler* scheduler) override;
    // Before the manager has reported a socket, aborts its connect; afterwards nothing, so the
    // socket stays open for the stages after this one. The host is not told.
    void cancel() override;

    // Each withdraws the stage's readiness watch of the socket (when it holds one) before telling
    // the host, so that no stage leaves a callback registered when it ends.
    void notifyCompleted() override;
    void notifyFailed(QDResult result) override;
    void notifyCancelled() override;

    // Keeps the socket, then runs the stage's protocol step.
    void handleSocketConnected(const jscheduler::JSocketPtr& socket) override;
    // The manager's failure goes to the host unchanged.
    void handleSocketConnectFailed(const QDResult& result) override;

    uint32_t getPathBit() const { return pathBit_; }

protected:
    // The stage's protocol step, on the socket the manager reported; it ends the stage with
    // exactly one notification, now or later.
    virtual void startStage() = 0;

    // Has the stage's scheduler report the events of the run's socket to listener (the stage
    // itself), replacing the stage's earlier watch; the socket's answer.
    QDResult watchSocket(uint32_t events, jscheduler::ISocketEvent* listener);
    // Ends any readiness watch of the run's socket, whoever asked for it; the scheduler's answer
    // does not matter, since a socket it does not watch is simply not reported.
    void stopWatching();

    const jscheduler::ISocketConnectManagerPtr& getConnectManager() const { return connectManager_; }
    const jscheduler::JSocketPtr& getSocket() const { return socket_; }
    JInetConfig* getInetConfig() const { return config_; }
    jscheduler::IScheduler* getScheduler() const { return scheduler_; }

private:
    jscheduler::ISocketConnectManagerPtr connectManager_;  // the plan's; empty until set
    jscheduler::JSocketPtr socket_;                        // the run's socket; empty until reported
    JInetConfig* config_ = nullptr;                        // not owned
    jscheduler::IScheduler* scheduler_ = nullptr;          // of the last start; not owned
    bool watching_ = false;                                // a watch of the stage's own is held
    const uint32_t pathBit_;                               // the stage class's bit
};

using JConnectorStageBasePtr = std::shared_ptr<JConnectorStageBase>;

}  // namespace sockets::jinet
