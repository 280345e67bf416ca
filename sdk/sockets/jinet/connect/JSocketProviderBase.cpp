/*
 * Hands a provider's common settings to each binder, and runs one connection to its end on the
 * calling thread. connectBlocking gives start a private scheduler and a JConnectTracker as
 * listener, then checks the caller's flag and the tracker between 20 ms scheduler passes. The
 * tracker's handlers run inside those passes on this same thread, so its fields need no lock.
 */
#include "sockets/jinet/connect/JSocketProviderBase.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {

namespace {

// The listener a blocking connect waits on; the flag is read on the waiting thread only.
class JConnectTracker : public ISocketConnectListener {
public:
    // Runs from inside a scheduler pass once a socket is up; the socket and its index stay here
    // until connectBlocking copies them out.
    void handleConnected(const jscheduler::JSocketPtr& socket, uint32_t index) override {
        done = true;
        succeeded = true;
        this->index = index;
        this->socket = socket;
        result = QDError::eNoError;
    }
    void handleConnectFailed(QDResultCode code) override {
        done = true;
        succeeded = false;
        result = code;
    }

    bool done = false;
    bool succeeded = false;
    uint32_t index = 0;
    QDResultCode result = QDError::eUnexpected;
    jscheduler::JSocketPtr socket;
};

constexpr uint32_t kPollMs = 20;

}  // namespace

// Pointers that were never set are passed on empty.
void JSocketProviderBase::applyCommonSettings(JClientTransactionBinder& binder) const {
    binder.setLogging(logging_);
    binder.setLogPrefix(name_.c_str());
    binder.setConfig(config_);
    binder.setAuthProvider(authProvider_);
    binder.setSpecProvider(specProvider_);
}

QDResult JSocketProviderBase::connectBlocking(const std::atomic<bool>* cancel, const TStartConnect& start,
                                              jscheduler::JSocketPtr& socket, uint32_t* index) {
    jscheduler::JScheduler scheduler;
    // Shared because start hands it to the binder as its listener. It is made with nothrow so that
    // a failed allocation becomes eNoMemory instead of an exception.
    const std::shared_ptr<JConnectTracker> tracker(new (std::nothrow) JConnectTracker());
    if (tracker == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    ISocketConnectorPtr connector;
    QD_RETURN_IF_ERROR(start(&scheduler, tracker, connector));
    bool cancelled = false;
    while (true) {
        // The flag is checked before done, so a pass that both completes and is cancelled is
        // judged below with cancelled set.
        if (cancel != nullptr && cancel->load()) {
            cancelled = true;
            break;
        }
        if (tracker->done) {
            break;
        }
        scheduler.runOnce(kPollMs);
    }
    QDResultCode outcome = tracker->result;
    if (cancelled) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Connection cancelled, current result is %d",
                      static_cast<int>(tracker->result));
        // A connection that succeeded before the flag was seen stays a success. A failure, or no
        // result yet, becomes eUserCanceled, which also withdraws the connector.
        outcome = tracker->result == QDError::eNoError ? QDError::eNoError : QDError::eUserCanceled;
    }
    if (outcome == QDError::eUserCanceled) {
        connector->cancel();
    }
    // The binder and its coordinator live on this scheduler: they go before it does.
    connector.reset();
    if (outcome != QDError::eNoError) {
        return QDResult(outcome, cancelled ? "Connection cancelled" : "Connection failed", QD_LOCATION);
    }
    socket = tracker->socket;
    if (index != nullptr) {
        *index = tracker->index;
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
