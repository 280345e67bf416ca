#include "endpoint/sdk/api/StopNotifier.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDSync.h"

namespace endpoint::sdk::api {

namespace {

void stopEach(const StopNotifier::Operations& stopped) {
    for (const std::shared_ptr<AcceptedOperation>& operation : stopped) {
        operation->stop();
    }
}

}  // namespace

StopNotifier::StopNotifier(Operations stopped) : QDThread("Notify", 3), stopped_(std::move(stopped)) {}

void StopNotifier::notify(Operations stopped, uint32_t patienceMs) {
    auto* const notifier = new StopNotifier(std::move(stopped));
    const QDResult started = notifier->start();
    if (started._isQDResultError()) {
        // Heard on the stopping thread rather than never.
        qdReportResult(QDLogLevel::eWarning, QD_ERROR_RETURNED(started), QD_LOCATION);
        stopEach(notifier->stopped_);
        delete notifier;
        return;
    }
    const QDResult joined = notifier->join(patienceMs, true);
    if (!joined._isQDResultError()) {
        delete notifier;
        return;
    }
    qdReportResult(QDLogLevel::eError, QD_ERROR_RETURNED(joined), QD_LOCATION);
    {
        std::lock_guard<std::mutex> guard(notifier->mutex_);
        if (!notifier->exited_) {
            notifier->leftAlone_ = true;
            notifier->leaveJoinToExit();
            return;
        }
    }
    // Past its last call of a host, and about to end.
    qdReportResultIfError(QDLogLevel::eError, notifier->join(QDSync::kWaitForever, true), QD_LOCATION);
    delete notifier;
}

QDResult StopNotifier::run() {
    stopEach(stopped_);
    stopped_.clear();
    return QDError::eNoError;
}

void StopNotifier::onThreadExit() {
    bool leftAlone = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        exited_ = true;
        leftAlone = leftAlone_;
    }
    if (leftAlone) {
        delete this;
    }
}

}  // namespace endpoint::sdk::api
