/*
 * Carries out the life shared by every authorised request. start asks the authorizer for a token,
 * and acceptToken writes it into a copy of the caller's request and has the kind create the inner
 * request. analyzeResponse judges each answer that ends an inner request. A 401 goes to the token
 * agent; a rejection leads to handleRejectedToken, which rewinds the body and asks again through
 * obtainToken until kMaxRetries renewals are spent.
 */
#include "comm/oauth/session/HttpAuthClientRequestBase.h"

#include <new>
#include <utility>

#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "comm/oauth/session/HttpAuthBadRequestAnalyzer.h"
#include "comm/oauth/session/HttpAuthForbiddenAnalyzer.h"

namespace comm::http::auth {

namespace {

// The only statuses analyzeResponse treats specially; every other status, success or error, is
// reported unchanged.
constexpr int32_t kBadRequest = 400;
constexpr int32_t kUnauthorizedStatus = 401;
constexpr int32_t kForbidden = 403;

// The action and result of an analyser of a 400 or 403 answer.
template <typename Analyzer>
void analyzeError(const HttpResponse& response, const QDMemBlock& body,
                  HttpAuthClientRequestBase::Action& action, QDResult& result) {
    // Only an answer whose body the analyser finds to be an authorisation error becomes a failure;
    // a 403 without one, for instance, reaches the caller as an ordinary answer.
    const Analyzer analyzer(response.headers, body);
    if (analyzer.isAuthError()) {
        action = HttpAuthClientRequestBase::Action::eFail;
        result = analyzer.getResult();
    } else {
        action = HttpAuthClientRequestBase::Action::eReport;
        result = QDError::eNoError;
    }
}

}  // namespace

HttpAuthClientRequestBase::HttpAuthClientRequestBase(
    IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession, const HttpRequest& request,
    IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies, bool followRedirects,
    httpclient::IHttpClientRedirectListenerPtr redirectListener)
    : _authorizer(std::move(authorizer)),
      _innerSession(std::move(innerSession)),
      _bodyUpload(std::move(bodyUpload)),
      _timeoutMs(timeoutMs),
      _useCookies(useCookies),
      _followRedirects(followRedirects),
      _redirectListener(std::move(redirectListener)),
      _callerRequest(request) {}

QDResult HttpAuthClientRequestBase::start() {
    {
        QDMutexLock lock(_mutex);
        _isCancelled = false;
        _retryCount = 0;
    }
    // The authorizer is asked outside the lock and may answer through acceptToken before this
    // returns.
    QD_RETURN_IF_ERROR(obtainToken());
    return QDError::eNoError;
}

QDResult HttpAuthClientRequestBase::obtainToken() {
    // The shim needs a weak pointer, so a request that no shared pointer holds fails the state
    // check and asks for nothing.
    const std::shared_ptr<HttpAuthClientRequestBase> self = getSelf();
    QD_CHECK_STATE(self != nullptr);
    std::shared_ptr<HttpAuthTokenConsumerShim> shim;
    // An allocation failure becomes a result instead of escaping as an exception.
    try {
        shim = std::make_shared<HttpAuthTokenConsumerShim>(this, self);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(_authorizer->requestToken(shim));
    return QDError::eNoError;
}

QDResult HttpAuthClientRequestBase::acceptToken(const IHttpAuthTokenAgentPtr& agent) {
    // A token that arrives after cancelRequest is dropped, and nothing is sent.
    if (isCancelled()) {
        return QDError::eNoError;
    }
    // Kept so that a later 401 is inspected by the agent that wrote the header.
    _tokenAgent = agent;
    // Rebuilt from the caller's request every time, so a resend carries the new token alone. The
    // failure's text (with its source location) is formed only without an agent, not per request.
    const QDResult written = agent != nullptr
                                 ? agent->generateAuthorizationHeader(_callerRequest, _workingRequest)
                                 : QD_ERROR_OCCURRED(QDError::eUnexpected);
    // A header that cannot be written ends the request through the kind's tokenFailure.
    if (written._isQDResultError()) {
        static_cast<void>(tokenFailure(written));
    } else {
        createInnerRequest();
    }
    return QDError::eNoError;
}

void HttpAuthClientRequestBase::cancelRequest() {
    QDMutexLock lock(_mutex);
    // The flag is set under the same lock that takeFinalEvent and sendUnlessCancelled take, so an
    // event already on its way sees it and is dropped.
    _isCancelled = true;
    cancelInner();
}

void HttpAuthClientRequestBase::analyzeResponse(const HttpResponse& response, const QDMemBlock& body,
                                                Action& action, QDResult& result) {
    // For example, a 401 whose token the agent rejects with renewals left gives eRetrying, and a
    // 500 gives eReport with no error.
    switch (response.statusCode) {
        case kBadRequest:
            analyzeError<HttpAuthBadRequestAnalyzer>(response, body, action, result);
            break;
        case kForbidden:
            analyzeError<HttpAuthForbiddenAnalyzer>(response, body, action, result);
            break;
        case kUnauthorizedStatus:
            inspectRejection(response, action, result);
            break;
        default:
            action = Action::eReport;
            result = QDError::eNoError;
            break;
    }
}

void HttpAuthClientRequestBase::handleRejectedToken(Action& action, QDResult& result) {
    // With kMaxRetries at 2, the first and second rejections renew (the count becomes 1, then 2),
    // and the third rejection, on the third send, fails.
    if (_retryCount >= kMaxRetries) {
        action = Action::eFail;
        result = QDResult(QDError::eNoAccess, "Access token failed too many times", QD_LOCATION);
        return;
    }
    // Counted before the renewal is asked for, so a failed attempt still uses up a retry.
    ++_retryCount;
    const QDResult retried = retryAuthorization();
    if (retried._isQDResultError()) {
        action = Action::eFail;
        result = QD_ERROR_OCCURRED(retried);
        return;
    }
    action = Action::eRetrying;
    result = QDError::eNoError;
}

QDResult HttpAuthClientRequestBase::retryAuthorization() {
    // The previous send read the body, so the body must start again before the request goes out
    // once more.
    if (hasBodyToRewind()) {
        IHttpBodyReaderPtr reader;
        QD_RETURN_IF_ERROR(_bodyUpload->createBodyReader(reader));
        QD_CHECK_STATE(reader != nullptr);
        const QDResult rewound = reader->rewind();
        if (rewound._isQDResultError()) {
            return QDResult(rewound, "Failed to rewind the body stream", QD_LOCATION);
        }
    }
    // The new token arrives through a new shim, and acceptToken then rebuilds _workingRequest from
    // the caller's request.
    const QDResult asked = obtainToken();
    if (asked._isQDResultError()) {
        return QDResult(asked, QDError::eNoAccess, "Failed to retry authorization", QD_LOCATION);
    }
    return QDError::eNoError;
}

bool HttpAuthClientRequestBase::isCancelled() {
    QDMutexLock lock(_mutex);
    return _isCancelled;
}

void HttpAuthClientRequestBase::finish() {
    _tokenAgent.reset();
    _workingRequest = HttpRequest();
}

void HttpAuthClientRequestBase::inspectRejection(const HttpResponse& response, Action& action,
                                                 QDResult& result) {
    if (_tokenAgent == nullptr) {
        // Only a request that was sent can be answered, and it was sent with an agent's token.
        action = Action::eFail;
        result = QD_ERROR_OCCURRED(QDError::eBadState);
        return;
    }
    bool rejected = false;
    QDResult authorizationError;
    // Checked in this order: the call's own failure, then a rejection (which renews the token),
    // then any other error the agent reported; a 401 the agent lets through is reported unchanged.
    const QDResult inspected = _tokenAgent->inspectResponse(response, rejected, authorizationError);
    if (inspected._isQDResultError()) {
        action = Action::eFail;
        result = QD_ERROR_OCCURRED(inspected);
    } else if (rejected) {
        handleRejectedToken(action, result);
    } else if (authorizationError._isQDResultError()) {
        action = Action::eFail;
        result = QD_ERROR_OCCURRED(authorizationError);
    } else {
        action = Action::eReport;
        result = QDError::eNoError;
    }
}

bool HttpAuthClientRequestBase::hasBodyToRewind() const {
    if (_bodyUpload == nullptr) {
        return false;
    }
    // The empty body has no source: nothing was read, so there is nothing to start again.
    const auto internal = std::dynamic_pointer_cast<IHttpBodyUploadInternal>(_bodyUpload);
    // A body that is not the internal kind is always rewound; an internal one is rewound only when
    // it has a source reader.
    return internal == nullptr || internal->getSourceReader() != nullptr;
}

HttpAuthClientRequestBase::HttpAuthTokenConsumerShim::HttpAuthTokenConsumerShim(
    IHttpAuthTokenConsumer* face, std::weak_ptr<HttpAuthClientRequestBase> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpAuthClientRequestBase::HttpAuthTokenConsumerShim::acceptToken(
    const IHttpAuthTokenAgentPtr& agent) {
    return forwarder_.forward([&](IHttpAuthTokenConsumer& face) { return face.acceptToken(agent); });
}

QDResult HttpAuthClientRequestBase::HttpAuthTokenConsumerShim::tokenFailure(const QDResult& failure) {
    return forwarder_.forward([&](IHttpAuthTokenConsumer& face) { return face.tokenFailure(failure); });
}

}  // namespace comm::http::auth
