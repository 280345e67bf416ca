/*
 * Runs one connector stage of a plan against the plan's shared connect manager. start makes a weak
 * reference to the stage and tells the host the stage runs. It then drops any watch and socket
 * left from an earlier run and asks the manager to connect, with the stage as listener. The
 * manager's answer reaches handleSocketConnected, which keeps the socket and runs startStage, or
 * handleSocketConnectFailed, which fails the stage. watchSocket and stopWatching keep watching_ in
 * step with the stage's own watch, so that the notify overrides, the next start and the destructor
 * can withdraw it.
 */
#include "sockets/jinet/connect/JConnectorStageBase.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jinet {

JConnectorStageBase::JConnectorStageBase(uint32_t pathBit) : pathBit_(pathBit) {}

JConnectorStageBase::~JConnectorStageBase() {
    // Only a watch the stage took itself is withdrawn here; with none held the socket is left
    // untouched.
    if (watching_) {
        stopWatching();
    }
}

void JConnectorStageBase::setInetConfig(JInetConfig* config) {
    config_ = config;
}

void JConnectorStageBase::setConnectManager(const jscheduler::ISocketConnectManagerPtr& manager) {
    connectManager_ = manager;
    if (connectManager_ != nullptr) {
        connectManager_->addSocketFlags(pathBit_);
    }
}

void JConnectorStageBase::start(jscheduler::IScheduler* scheduler) {
    // The manager keeps the stage only through this weak reference, so the stage must already be
    // owned by a shared pointer when it starts.
    QD_REQUIRE(connectManager_ != nullptr);
    const std::weak_ptr<jscheduler::ISocketConnectManagerListener> self =
        jscheduler::weakSelfAs(*this, static_cast<jscheduler::ISocketConnectManagerListener*>(this));
    notifyStarted();
    // Set before connect because for every stage after the first the manager answers inside
    // connect, and startStage's watchSocket needs this run's scheduler.
    scheduler_ = scheduler;
    // A socket left from an earlier run of the plan is not this run's: until the manager reports
    // one, a cancel must reach the manager's connect.
    if (watching_) {
        stopWatching();
    }
    socket_.reset();
    connectManager_->connect(scheduler, self);
}

void JConnectorStageBase::cancel() {
    // An empty socket_ means the manager has not yet reported this run's socket (start clears it),
    // so its connect is still in progress and can be aborted.
    if (connectManager_ != nullptr && socket_ == nullptr) {
        connectManager_->abort();
    }
}

void JConnectorStageBase::notifyCompleted() {
    stopWatching();
    JStageBase::notifyCompleted();
}

void JConnectorStageBase::notifyFailed(QDResult result) {
    stopWatching();
    JStageBase::notifyFailed(std::move(result));
}

void JConnectorStageBase::notifyCancelled() {
    stopWatching();
    JStageBase::notifyCancelled();
}

void JConnectorStageBase::handleSocketConnected(const jscheduler::JSocketPtr& socket) {
    socket_ = socket;
    startStage();
}

void JConnectorStageBase::handleSocketConnectFailed(const QDResult& result) {
    notifyFailed(result);
}

QDResult JConnectorStageBase::watchSocket(uint32_t events, jscheduler::ISocketEvent* listener) {
    QD_CHECK_STATE(socket_ != nullptr);
    QD_RETURN_IF_ERROR(socket_->monitor(scheduler_, events, listener));
    // A call with no events or no listener withdraws the watch, so the flag stays false. It is set
    // only after monitor succeeds, so a failed monitor leaves the flag as it was.
    watching_ = events != 0 && listener != nullptr;
    return QDError::eNoError;
}

void JConnectorStageBase::stopWatching() {
    // The flag is cleared first, so it is false even when no call to the socket can be made.
    watching_ = false;
    // Without a socket or a scheduler the stage cannot have registered a watch, so there is
    // nothing to withdraw.
    if (socket_ != nullptr && scheduler_ != nullptr) {
        static_cast<void>(socket_->monitor(scheduler_, 0, nullptr));
    }
}

}  // namespace sockets::jinet
