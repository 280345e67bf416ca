/*
 * Runs one code-grant sign-in. start hands the source adapter a CodeGrantTarget that holds the
 * flow weakly; the first browser outcome either fails the flow or becomes a token request, and
 * that request's answer ends the flow. A mutex taken from _slot guards _callback and
 * _browserAnswered. takeBrowserOutcome lets only the first browser outcome since start through,
 * and none once _slot reports cancelled. Callbacks run outside that lock, after reportTo has
 * turned the weak callback into a strong one.
 */
#include "comm/oauth/flow/OAuthCodeGrantTokenFlow.h"

#include "comm/oauth/config/AuthSecureText.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

// A flow that is gone drops the outcome, and the caller still gets success.
QDResult OAuthCodeGrantTokenFlow::CodeGrantTarget::handleCodeGrant(const QDString& authorizationCode) {
    if (const std::shared_ptr<OAuthCodeGrantTokenFlow> flow = _flow.lock()) {
        static_cast<void>(flow->handleCodeGrant(authorizationCode));
    }
    return QDError::eNoError;
}

QDResult OAuthCodeGrantTokenFlow::CodeGrantTarget::handleFailure(const QDResult& failure) {
    if (const std::shared_ptr<OAuthCodeGrantTokenFlow> flow = _flow.lock()) {
        static_cast<void>(flow->handleFailure(failure));
    }
    return QDError::eNoError;
}

OAuthCodeGrantTokenFlow::OAuthCodeGrantTokenFlow(const QDString& grantUri, const QDString& clientId,
                                                 const QDString& redirectUri,
                                                 IOAuthCodeGrantSourceAdapterPtr sourceAdapter,
                                                 const QDString& scope,
                                                 IOAuthRequestFactoryPtr requestFactory)
    : _grantUri(grantUri),
      _clientId(clientId),
      _redirectUri(redirectUri),
      _sourceAdapter(std::move(sourceAdapter)),
      _scope(scope),
      _requestFactory(std::move(requestFactory)) {}

QDResult OAuthCodeGrantTokenFlow::start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) {
    {
        // The callback and the one-outcome guard are reset under the lock before the browser
        // request begins, so a restarted flow accepts a new outcome.
        QDMutexLock lock(_slot.mutex());
        _callback = callback;
        _browserAnswered = false;
        _slot.restart();
    }
    // weak_from_this is empty unless the flow is owned by a shared_ptr; in that case the target's
    // lock always fails and outcomes are dropped.
    const auto target = std::make_shared<CodeGrantTarget>(weak_from_this());
    // A failure from the adapter is returned to the caller; the callback hears nothing of it here.
    QD_RETURN_IF_ERROR(_sourceAdapter->requestCodeGrant(_grantUri, _clientId, _redirectUri, _scope, target));
    return QDError::eNoError;
}

void OAuthCodeGrantTokenFlow::cancel() {
    _slot.cancel(false);
}

QDResult OAuthCodeGrantTokenFlow::handleCodeGrant(const QDString& authorizationCode) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Received grant code");
    // Only the first browser outcome since start goes on, and none after cancellation.
    if (!takeBrowserOutcome()) {
        return QDError::eNoError;
    }
    const QDString code = authSecureCopy(authorizationCode);
    IOAuthRequestPtr request;
    // The code is a secure copy. The request holds the flow itself weakly as its callback and
    // carries the same redirect URI that the browser was sent.
    QDResult result = _requestFactory->createCodeGrantRequest(code, _redirectUri, weak_from_this(), request);
    if (!result._isQDResultError()) {
        result = request->send();
    }
    // A failure to make or send the request is reported only if the flow is not cancelled, and the
    // request is then never adopted.
    if (result._isQDResultError()) {
        if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(!_slot.isCancelled())) {
            callback->onFlowFailure(result);
        }
        return QDError::eNoError;
    }
    // The request is adopted only after send succeeds; its answer is reported only when
    // _slot.finish() returns true.
    _slot.adopt(request);
    return QDError::eNoError;
}

QDResult OAuthCodeGrantTokenFlow::handleFailure(const QDResult& failure) {
    failure.logDebug(
        "%s: failure",
        "virtual QDResult comm::http::auth::OAuthCodeGrantTokenFlow::handleFailure(const QDResult &)");
    if (!takeBrowserOutcome()) {
        return QDError::eNoError;
    }
    // Beyond the cancellation check in takeBrowserOutcome, browser failures are reported without a
    // further check.
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(true)) {
        callback->onFlowFailure(failure);
    }
    return QDError::eNoError;
}

void OAuthCodeGrantTokenFlow::handleResponse(const QDJsonValue& response) {
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(_slot.finish())) {
        callback->onFlowSuccess(response);
    }
}

void OAuthCodeGrantTokenFlow::handleRequestFailure(const QDResult& failure) {
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(_slot.finish())) {
        callback->onFlowFailure(failure);
    }
}

// The check and the set happen under one lock, so when two outcomes race from the host, exactly
// one gets through.
bool OAuthCodeGrantTokenFlow::takeBrowserOutcome() {
    QDMutexLock lock(_slot.mutex());
    if (_slot.isCancelled()) {
        return false;
    }
    if (_browserAnswered) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "A later sign-in outcome is dropped");
        return false;
    }
    _browserAnswered = true;
    return true;
}

// With finished false, nothing is returned and no callback runs; the lock keeps start from
// reassigning _callback mid-read.
std::shared_ptr<IAuthorizationFlowCallback> OAuthCodeGrantTokenFlow::reportTo(bool finished) {
    QDMutexLock lock(_slot.mutex());
    return finished ? _callback.lock() : nullptr;
}

}  // namespace comm::http::auth
