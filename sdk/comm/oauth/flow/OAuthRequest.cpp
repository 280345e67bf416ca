/*
 * Carries one OAuth form POST through the client session and turns its answer into one callback
 * call. send builds the request and its Basic header, uploads the encoded form and registers a
 * fresh HttpExchangeListenerShim. The shim forwards the session's outcome, and takeOutcome accepts
 * it only from the current listener. interpretAnswer then maps status and body to a parsed value
 * or a failure. cancel and takeOutcome both clear the exchange and listener under the mutex, which
 * is what silences stale outcomes.
 */
#include "comm/oauth/flow/OAuthRequest.h"

#include <cstdint>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/oauth/config/AuthSecureText.h"
#include "comm/oauth/flow/OAuthErrorTable.h"
#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jhttp/JHttpAuthHeaderValueParser.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace comm::http::auth {

namespace {

constexpr int32_t kMethodPost = 1;
constexpr int32_t kStatusOk = 200;
constexpr int32_t kStatusBadRequest = 400;
constexpr int32_t kStatusUnauthorized = 401;

// Parses a secure copy of the body when the type says JSON; false when either does not.
bool readJson(const HttpResponse& response, const QDMemBlock& body, QDJsonValue& json) {
    if (sockets::jhttp::JHttpUtil::checkJsonContentType(response.headers)._isQDResultError() ||
        body.getSize() == 0) {
        return false;
    }
    // The collected body belongs to the session layer, which does not wipe it; the copy parsed here
    // is secure, so it is zeroed when it goes.
    QDMemBlock copy(body);
    copy.setSecure(true);
    return !QDJsonParser::parse(reinterpret_cast<const char*>(copy.getData()),
                                static_cast<size_t>(copy.getSize()), json)
                ._isQDResultError();
}

}  // namespace

QDResult OAuthRequest::HttpExchangeListenerShim::onExchangeSuccess(const HttpResponse& response,
                                                                   const QDMemBlock& body) {
    // Once the request is gone the outcome is dropped, and the session still gets success.
    if (const std::shared_ptr<OAuthRequest> request = _request.lock()) {
        request->onExchangeSuccess(*this, response, body);
    }
    return QDError::eNoError;
}

QDResult OAuthRequest::HttpExchangeListenerShim::handleFailure(const QDResult& failure) {
    if (const std::shared_ptr<OAuthRequest> request = _request.lock()) {
        request->onExchangeFailure(*this, failure);
    }
    return QDError::eNoError;
}

OAuthRequest::OAuthRequest(httpclient::IHttpClientSessionPtr session, const QDString& address,
                           const QDQueryString& form, const QDString& clientId, const QDString& clientSecret,
                           std::weak_ptr<IOAuthRequestCallback> callback, bool expectsJson)
    : _session(std::move(session)),
      _address(address),
      _form(form),
      _clientId(clientId),
      _clientSecret(authSecureCopy(clientSecret)),
      _callback(std::move(callback)),
      _expectsJson(expectsJson) {}

QDResult OAuthRequest::send() {
    QDMutexLock lock(_mutex);
    // Only one exchange at a time; the running one and its listener are left as they are.
    if (_exchange) {
        return QDResult(QDError::eBadState, "Token request already in progress", QD_LOCATION);
    }
    // A send after a cancel starts heard again.
    _cancelled = false;
    HttpRequest request;
    QD_RETURN_IF_ERROR(buildRequest(request));

    const QDString encoded = _form.encode(true);
    QDMemBlock block(encoded.c_str(), static_cast<size_t>(encoded.getLength()));
    // The block takes the encoded text's secure flag, so a secure body is wiped like its source.
    block.setSecure(encoded.isSecure());
    // A short copy is taken as an allocation failure.
    if (block.getSize() != encoded.getLength()) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    IHttpBodyUploadPtr upload;
    QD_RETURN_IF_ERROR(_session->createMemoryBodyUpload(block, upload));

    auto listener = std::make_shared<HttpExchangeListenerShim>(weak_from_this());
    IHttpExchangePtr exchange;
    QD_RETURN_IF_ERROR(_session->createExchangeRequest(request, upload, kTimeoutMs, true, false, nullptr,
                                                       listener, exchange));
    // Set while the mutex is still held: an outcome delivered before this point waits in
    // takeOutcome and then finds this listener current.
    _exchange = std::move(exchange);
    _listener = std::move(listener);
    return QDError::eNoError;
}

void OAuthRequest::cancel() {
    QDMutexLock lock(_mutex);
    if (_cancelled) {
        return;
    }
    _cancelled = true;
    // Empty when cancel comes before any send or after the outcome already ended the exchange.
    if (_exchange) {
        // The outcome is dropped whatever the exchange answers; a failed cancel only means it ended.
        static_cast<void>(_exchange->cancel());
    }
    // With the listener dropped, takeOutcome rejects any late outcome of this exchange.
    _exchange.reset();
    _listener.reset();
}

QDResult OAuthRequest::_getClientAuthenticationValue(QDString& value) const {
    // Only a warning: in Basic credentials the first colon splits id from secret, so such an id is
    // misread by the server.
    if (_clientId.contains(":") == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "Invalid client ID: %s", _clientId.c_str());
    }
    QDString credentials;
    credentials.setSecure(true);
    // For id "app" and secret "s3" this gives "app:s3", which becomes "Basic YXBwOnMz".
    QD_RETURN_IF_ERROR(credentials.format("%s:%s", _clientId.c_str(), _clientSecret.c_str()));
    // The bytes of the text alone: the text overload would encode its terminating zero too.
    QDString encoded;
    encoded.setSecure(true);
    QD_RETURN_IF_ERROR(QDBase64::encode(encoded, reinterpret_cast<const uint8_t*>(credentials.c_str()),
                                        static_cast<size_t>(credentials.getLength()), 0));
    QDString basic;
    basic.setSecure(true);
    QD_RETURN_IF_ERROR(basic.format("Basic %s", encoded.c_str()));
    // value is assigned only here, so any failure above leaves it untouched.
    value = basic;
    return QDError::eNoError;
}

void OAuthRequest::onExchangeSuccess(const HttpExchangeListenerShim& from, const HttpResponse& response,
                                     const QDMemBlock& body) {
    // Stale or cancelled outcomes end here, before any parsing.
    if (!takeOutcome(from)) {
        return;
    }
    QDJsonValue json;
    // Runs after takeOutcome has released the mutex, so neither parsing nor the callback holds it.
    const QDResult outcome = interpretAnswer(response, body, json);
    if (const std::shared_ptr<IOAuthRequestCallback> callback = _callback.lock()) {
        if (outcome._isQDResultError()) {
            callback->handleRequestFailure(outcome);
        } else {
            callback->handleResponse(json);
        }
    }
    // Wiped also when the callback is already gone.
    json.wipeStrings();
}

void OAuthRequest::onExchangeFailure(const HttpExchangeListenerShim& from, const QDResult& failure) {
    if (!takeOutcome(from)) {
        return;
    }
    if (const std::shared_ptr<IOAuthRequestCallback> callback = _callback.lock()) {
        callback->handleRequestFailure(failure);
    }
}

bool OAuthRequest::takeOutcome(const HttpExchangeListenerShim& from) {
    QDMutexLock lock(_mutex);
    // After cancel and a new send, a late outcome of the cancelled exchange must not end the new one.
    if (_listener.get() != &from) {
        return false;
    }
    // The exchange is dropped either way, so a following send is allowed.
    _exchange.reset();
    _listener.reset();
    return !_cancelled;
}

QDResult OAuthRequest::buildRequest(HttpRequest& request) const {
    request.method = kMethodPost;
    request.uri = _address;
    sockets::jhttp::JHttpHeaderEditor editor(request.headers);
    editor.addHeader("Content-Type", "application/x-www-form-urlencoded");
    // An empty client identifier sends no Authorization header at all.
    if (_clientId.isEmpty() != QDStatus::eYes) {
        QDString authorization;
        QD_RETURN_IF_ERROR(_getClientAuthenticationValue(authorization));
        editor.addHeader("Authorization", authorization);
    }
    return QDError::eNoError;
}

QDResult OAuthRequest::interpretAnswer(const HttpResponse& response, const QDMemBlock& body,
                                       QDJsonValue& json) const {
    QDJsonValue parsed;
    const bool isJson = readJson(response, body, parsed);
    switch (response.statusCode) {
        case kStatusOk:
            if (!_expectsJson) {
                // Any 200 ends a revocation well, whatever its body (RFC 7009 section 2.2).
                json = QDJsonValue(QDJsonObjectTag{});
                parsed.wipeStrings();
                return QDError::eNoError;
            }
            // A grant's 200 needs a JSON body; anything else is a format failure.
            if (!isJson) {
                return QDResult(QDError::eBadFormat, "Invalid response format on 200 success", QD_LOCATION);
            }
            // Swap hands the parsed value over without another copy.
            json.swap(parsed);
            return QDError::eNoError;
        case kStatusUnauthorized: {
            // A Basic challenge with an error takes precedence over the JSON body. For example, a
            // challenge error "invalid_client" wins over a JSON error. With neither present, the
            // 401 is a format failure.
            const QDResult challenged = basicChallengeFailure(response);
            if (challenged._isQDResultError() || isJson) {
                const QDResult failure =
                    challenged._isQDResultError() ? challenged : errorResponseFailure(parsed);
                parsed.wipeStrings();
                return failure;
            }
            return QDResult(QDError::eBadFormat, "Invalid response format on 401 error", QD_LOCATION);
        }
        case kStatusBadRequest:
            // A 400 must carry a JSON error body to be mapped through the error table.
            if (isJson) {
                const QDResult failure = errorResponseFailure(parsed);
                parsed.wipeStrings();
                return failure;
            }
            return QDResult(QDError::eBadFormat, "Invalid response format on 400 error", QD_LOCATION);
        default:
            break;
    }
    // Every other status, a 201 or 302 or 500 among them, becomes a generic failure.
    parsed.wipeStrings();
    // 200 to 206 map to codes of the success range, which must not travel as a failure.
    const QDResultCode mapped = qdResultCodeFromHttpStatus(response.statusCode);
    // For a 503, a mapped error code carries "Unexpected HTTP error" with "HTTP status 503"
    // appended; a mapped success code is replaced by eUnknownStatus.
    QDResult failure(QDResult(mapped)._isQDResultError() ? mapped : QDResultCode(QDHttpError::eUnknownStatus),
                     "Unexpected HTTP error", QD_LOCATION);
    static_cast<void>(failure.appendText("HTTP status %d", static_cast<int>(response.statusCode)));
    return failure;
}

QDResult OAuthRequest::basicChallengeFailure(const HttpResponse& response) {
    std::vector<QDString> challenges;
    // Every WWW-Authenticate value is examined in header order.
    sockets::jhttp::JHttpHeaderInterpreter(response.headers).getHeaderValues("WWW-Authenticate", challenges);
    for (const QDString& challenge : challenges) {
        sockets::jhttp::JHttpAuthHeaderValueParser parser;
        // Challenges that do not parse or are not Basic, compared case-insensitively, are skipped.
        if (parser.parse(challenge)._isQDResultError() || parser.getScheme().icompare("Basic") != 0) {
            continue;
        }
        const auto& parameters = parser.getParameters();
        const auto error = parameters.find("error");
        // A Basic challenge without a non-empty error parameter is skipped too.
        if (error == parameters.end() || error->second.isEmpty() == QDStatus::eYes) {
            continue;
        }
        const auto description = parameters.find("error_description");
        return OAuthErrorTable::failureFor(
            error->second, description == parameters.end() ? QDString() : description->second);
    }
    // No challenge failure; the 401 then falls back to the JSON body.
    return QDError::eNoError;
}

QDResult OAuthRequest::errorResponseFailure(const QDJsonValue& json) {
    QDString error;
    // A body without a string "error" is not an OAuth error response.
    if (json.getMember("error", error)._isQDResultError()) {
        return QDResult(QDError::eUnexpected, "Invalid authorization error response", QD_LOCATION);
    }
    QDString description;
    if (json.getMember("error_description", description)._isQDResultError()) {
        // The description is optional; a failed read leaves it empty.
        description.clear();
    }
    return OAuthErrorTable::failureFor(error, description);
}

}  // namespace comm::http::auth
