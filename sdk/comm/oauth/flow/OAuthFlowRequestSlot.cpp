/*
 * Keeps a flow's running request and its cancelled flag behind one mutex. Every method locks that
 * mutex; adopt, and cancel when held is false, let go of it before calling the request.
 */
#include "comm/oauth/flow/OAuthFlowRequestSlot.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

void OAuthFlowRequestSlot::restart() {
    QDMutexLock lock(_mutex);
    _cancelled = false;
}

bool OAuthFlowRequestSlot::isCancelled() {
    QDMutexLock lock(_mutex);
    return _cancelled;
}

// Clearing the flag here lets a flow that is restarted after a cancel send again. A failed send
// drops the stored request, so no later cancel touches it.
QDResult OAuthFlowRequestSlot::startHeld(const std::function<QDResult(IOAuthRequestPtr&)>& create) {
    QDMutexLock lock(_mutex);
    _cancelled = false;
    IOAuthRequestPtr request;
    QD_RETURN_IF_ERROR(create(request));
    // Stored before sending: an answer on another thread waits for the mutex and then finds it.
    _request = request;
    const QDResult sent = request->send();
    if (sent._isQDResultError()) {
        _request.reset();
        return QD_ERROR_RETURNED(sent);
    }
    return QDError::eNoError;
}

// The cancel of a request sent after the flow was cancelled runs with the mutex let go.
void OAuthFlowRequestSlot::adopt(const IOAuthRequestPtr& request) {
    QDMutexLock lock(_mutex);
    if (!_cancelled) {
        _request = request;
        return;
    }
    static_cast<void>(lock.unlock());
    request->cancel();
}

// Moving the request out under the mutex means only this call cancels it; with held false, the
// request's cancel runs without the mutex.
void OAuthFlowRequestSlot::cancel(bool held) {
    QDMutexLock lock(_mutex);
    if (_cancelled) {
        return;
    }
    _cancelled = true;
    IOAuthRequestPtr request = std::move(_request);
    _request.reset();
    if (!held) {
        static_cast<void>(lock.unlock());
    }
    if (request) {
        request->cancel();
    }
}

// An answer that arrives after a cancel gets false here, which its flow takes as nothing to
// report.
bool OAuthFlowRequestSlot::finish() {
    QDMutexLock lock(_mutex);
    _request.reset();
    return !_cancelled;
}

}  // namespace comm::http::auth
