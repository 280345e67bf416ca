#include "endpoint/auth/HttpAuthUpdateListenerAdapter.h"

#include <algorithm>

#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"

namespace endpoint::auth {

HttpAuthUpdateListenerAdapter::HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener)
    : listener_(listener) {}

QDResult HttpAuthUpdateListenerAdapter::onAuthorizationUpdate() {
    const std::thread::id self = std::this_thread::get_id();
    vantor::auth::IHttpAuthUpdateListener* listener = nullptr;
    {
        QDMutexLock lock(mutex_);
        listener = listener_;
        if (listener == nullptr) {
            return QDError::eNoError;
        }
        callers_.push_back(self);
    }
    listener->handleAuthUpdate();
    QDMutexLock lock(mutex_);
    callers_.erase(std::find(callers_.begin(), callers_.end(), self));
    if (listener_ == nullptr) {
        qdReportResultIfError(QDLogLevel::eError, callsEnded_.broadcast(), QD_LOCATION);
    }
    return QDError::eNoError;
}

void HttpAuthUpdateListenerAdapter::detach() {
    const std::thread::id self = std::this_thread::get_id();
    QDMutexLock lock(mutex_);
    listener_ = nullptr;
    const auto callOfAnotherThread = [self](std::thread::id caller) { return caller != self; };
    while (std::any_of(callers_.begin(), callers_.end(), callOfAnotherThread)) {
        const QDResult waited = callsEnded_.wait(mutex_, QDSync::kWaitForever);
        if (waited._isQDResultError()) {
            // A condition that cannot be waited on would leave this loop spinning.
            qdReportResultIfError(QDLogLevel::eError, waited, QD_LOCATION);
            return;
        }
    }
}

}  // namespace endpoint::auth
