/*
 * Implements the bearer-style token agent: it writes the Authorization header, judges 401
 * challenges, keeps a token-free copy of the token response and maps its scheme to a number for
 * persistence. inspectResponse walks the WWW-Authenticate values in order and stops at the first
 * that parses and names the agent's scheme. An "invalid_token" error there marks the token
 * rejected and tells the weakly held listener through reportRejection, which copies the listener
 * under listenerMutex_ and calls it after the lock is released. Scheme, token and kept response
 * are set in the constructor and only read afterwards.
 */
#include "comm/oauth/authorizer/BearerTokenAgent.h"

#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonSerializer.h"
#include "sockets/jhttp/JHttpAuthHeaderValueParser.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::http::auth {

namespace {

// The only status inspected; any other leaves rejected false and the error empty.
constexpr int32_t kUnauthorized = 401;

// The challenge's verdict on a token that the server did not reject outright.
QDResult challengeError(const QDString& error, const QDString& description) {
    // An empty or missing error parameter gives the generic text, because parameter() returns an
    // empty string when "error" is absent, as for Bearer realm="r".
    if (error.isEmpty() == QDStatus::eYes) {
        return QDResult(QDNetworkError::eAuthError, "Unknown authorization error", QD_LOCATION);
    }
    QDString text;
    // For example, error "invalid_request" with description "no token" gives Authorization error:
    // "invalid_request": "no token".
    const QDResult formatted =
        description.isEmpty() == QDStatus::eYes
            ? text.format("Authorization error: \"%s\"", error.c_str())
            : text.format("Authorization error: \"%s\": \"%s\"", error.c_str(), description.c_str());
    // A formatting failure is wrapped under eAuthError, so the caller still receives an
    // authorisation error.
    if (formatted._isQDResultError()) {
        return QDResult(formatted, QDNetworkError::eAuthError, QD_LOCATION);
    }
    return QDResult(QDNetworkError::eAuthError, text.c_str(), QD_LOCATION);
}

bool sameNoCase(const QDString& text, const char* other) {
    // npos compares the whole strings ignoring case, so "bearer" matches the scheme "Bearer" and
    // "INVALID_TOKEN" matches "invalid_token".
    return text.compareNoCase(other, QDString::npos).getCode() == QDStatus::eEqualTo;
}

QDString parameter(const sockets::jhttp::JHttpAuthHeaderValueParser::Parameters& parameters,
                   const char* name) {
    const auto found = parameters.find(name);
    // A missing parameter yields an empty string, which challengeError treats as no error.
    return found != parameters.end() ? found->second : QDString();
}

}  // namespace

BearerTokenAgent::BearerTokenAgent(const QDString& scheme, const QDString& accessToken,
                                   const std::weak_ptr<ITokenAgentListener>& listener,
                                   const QDJsonValue& tokenResponse)
    : scheme_(scheme), accessToken_(accessToken), listener_(listener) {
    accessToken_.setSecure(true);
    // A one-level copy, so removing the tokens leaves the caller's response whole.
    QDJsonValue rest(tokenResponse);
    (void)rest.removeMember("access_token");
    (void)rest.removeMember("refresh_token");
    // The kept response must own every string: the token request wipes the strings of its answer
    // once its callback returns, and members read through handles stay shared with a one-level
    // copy. Made from its text, which holds no token any more. Should that fail (memory), the
    // agent keeps no response rather than one that is blanked later.
    QDUTF8String text;
    if (QDJsonSerializer::serialize(rest, text)._isQDResultError() ||
        QDJsonParser::parse(text, tokenResponse_)._isQDResultError()) {
        tokenResponse_ = QDJsonValue();
    }
}

QDResult BearerTokenAgent::generateAuthorizationHeader(const HttpRequest& request,
                                                       HttpRequest& authorizedRequest) {
    // Copying is skipped when both are the same object, so a request can be authorised in place.
    if (&request != &authorizedRequest) {
        authorizedRequest.method = request.method;
        authorizedRequest.host = request.host;
        authorizedRequest.uri = request.uri;
        authorizedRequest.headers = request.headers;
    }
    QDString value;
    // The header value holds the token, so it is marked secure like accessToken_.
    value.setSecure(true);
    // For scheme "Bearer" and token "at-51" the value is "Bearer at-51".
    QD_RETURN_IF_ERROR(value.format("%s %s", scheme_.c_str(), accessToken_.c_str()));
    sockets::jhttp::JHttpHeaderEditor(authorizedRequest.headers).setHeader("Authorization", value);
    return QDError::eNoError;
}

QDResult BearerTokenAgent::inspectResponse(const HttpResponse& response, bool& rejected,
                                           QDResult& authorizationError) {
    // Both outputs are reset first, so every early return reports no rejection and no error.
    rejected = false;
    authorizationError = QDError::eNoError;
    if (response.statusCode != kUnauthorized) {
        return QDError::eNoError;
    }
    std::vector<QDString> challenges;
    // A 401 without any WWW-Authenticate header gives neither a rejection nor an error.
    if (!sockets::jhttp::JHttpHeaderInterpreter(response.headers)
             .getHeaderValues("WWW-Authenticate", challenges)) {
        return QDError::eNoError;
    }
    for (const QDString& challenge : challenges) {
        sockets::jhttp::JHttpAuthHeaderValueParser parser;
        // A value that does not parse may be another server's idea of a challenge: the next one counts.
        if (parser.parse(challenge)._isQDResultError() || !sameNoCase(parser.getScheme(), scheme_.c_str())) {
            continue;
        }
        const QDString error = parameter(parser.getParameters(), "error");
        if (sameNoCase(error, "invalid_token")) {
            rejected = true;
            // Returns at the first matching challenge; later values are never examined.
            reportRejection();
            return QDError::eNoError;
        }
        authorizationError = challengeError(error, parameter(parser.getParameters(), "error_description"));
        return QDError::eNoError;
    }
    // Reached only when challenges existed but none both parsed and named this scheme; a lone
    // Basic challenge gives "Bearer authorization scheme not supported by the resource server".
    QDString text;
    if (text.format("%s authorization scheme not supported by the resource server", scheme_.c_str())
            ._isQDResultError()) {
        // If the text cannot be formatted, the error carries the code without it.
        authorizationError = QD_ERROR_OCCURRED(QDNetworkError::eAuthError);
        return QDError::eNoError;
    }
    authorizationError = QDResult(QDNetworkError::eAuthError, text.c_str(), QD_LOCATION);
    return QDError::eNoError;
}

QDResult BearerTokenAgent::getAuthResponse(QDJsonValue& response) {
    // Yields an empty value when the constructor's copy failed.
    response = tokenResponse_;
    return QDError::eNoError;
}

QDResult BearerTokenAgent::setTokenAgentListener(const std::weak_ptr<ITokenAgentListener>& listener) {
    // The same lock reportRejection takes, so swapping the listener and reading it cannot overlap.
    const std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = listener;
    return QDError::eNoError;
}

QDResult BearerTokenAgent::getPersistTokenAgent(const IPersistTokenAgentFactoryPtr& factory,
                                                IPersistTokenAgentPtr& persistAgent) {
    QD_CHECK_PARAMETER(factory != nullptr);
    uint32_t scheme = 0;
    // An exact, case-sensitive comparison, unlike the challenge matching: "bearer" is refused as
    // unexpected.
    if (scheme_ == "Bearer") {
        scheme = 0;
    } else if (scheme_ == "User") {
        scheme = 1;
    } else {
        return QDResult(QDError::eUnexpected, "Unexpected authorization scheme", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(factory->createPersistTokenAgent(scheme, accessToken_, persistAgent));
    return QDError::eNoError;
}

QDString BearerTokenAgent::getAccessToken() {
    return accessToken_;
}

void BearerTokenAgent::reportRejection() {
    std::shared_ptr<ITokenAgentListener> listener;
    {
        const std::lock_guard<std::mutex> lock(listenerMutex_);
        listener = listener_.lock();
    }
    if (listener != nullptr) {
        // shared_from_this needs the agent to be owned by a shared pointer; the listener receives
        // this agent so it knows which token was refused. An unset or expired listener is simply
        // not called.
        listener->onTokenRejected(shared_from_this());
    }
}

}  // namespace comm::http::auth
