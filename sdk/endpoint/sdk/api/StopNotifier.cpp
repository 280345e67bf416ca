/*
 * Stops the given operations in order on a "Notify" thread, which notify starts and then joins
 * without a time limit. If that thread cannot start, the calling thread stops them instead. Either
 * way, the list is cleared, so no operation stays held once notify returns.
 */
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

void StopNotifier::notify(Operations stopped) {
    // Lives on this stack frame, so the join below must finish before it goes.
    StopNotifier notifier(std::move(stopped));
    const QDResult started = notifier.start();
    if (started._isQDResultError()) {
        // Heard on the stopping thread rather than never.
        qdReportResult(QDLogLevel::eWarning, QD_ERROR_RETURNED(started), QD_LOCATION);
        stopEach(notifier.stopped_);
        notifier.stopped_.clear();
        return;
    }
    qdReportResultIfError(QDLogLevel::eError, notifier.join(QDSync::kWaitForever, true), QD_LOCATION);
}

QDResult StopNotifier::run() {
    stopEach(stopped_);
    // Clearing here drops the notifier's holds on the operations while still on the notification
    // thread.
    stopped_.clear();
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api
