/*
 * Turns a code-grant request into a browser address, and turns the browser's later navigations
 * back into a code or a failure. requestCodeGrant appends the query pairs and a fresh GUID state
 * to the grant URI, then gives the host a CodeGrantConsumer holding the watched URI, that state
 * and the flow's target. For each navigation the host reports, inspectNavigation asks
 * matchesRedirectUri whether it is the redirect. Only then does it cut out the query and let
 * reportQuery check the code, state and error. Failures reach the target either from badResponse
 * or passed through by grantAcquisitionFailure.
 */
#include "comm/oauth/flow/OAuthCodeGrantSourceAdapter.h"

#include <string>
#include <utility>

#include "comm/oauth/config/AuthSecureText.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/platform/QD_GUID.h"
#include "qdrt/url/QDQueryString.h"
#include "sockets/jhttp/JHttpUrlParser.h"

namespace comm::http::auth {

namespace {

// Wraps a message as an eBadProtocol result that carries the source location.
QDResult badResponse(const char* text) {
    return QDResult(QDError::eBadProtocol, text, QD_LOCATION);
}

}  // namespace

OAuthCodeGrantSourceAdapter::CodeGrantConsumer::CodeGrantConsumer(const QDString& redirectUri,
                                                                  const QDString& state,
                                                                  IOAuthCodeGrantTargetPtr target)
    : _redirectUri(redirectUri), _state(state), _target(std::move(target)) {}

QDResult OAuthCodeGrantSourceAdapter::CodeGrantConsumer::inspectNavigation(const QDString& address,
                                                                           bool& continueNavigation) {
    // The redirect carries the code: every copy made from here on is secure.
    const QDString navigated = authSecureCopy(address);
    continueNavigation = !matchesRedirectUri(navigated);
    if (continueNavigation) {
        return QDError::eNoError;
    }
    const size_t question = navigated.find("?");
    if (question == QDString::npos) {
        static_cast<void>(_target->handleFailure(badResponse("Missing query parameters in response")));
        return QDError::eNoError;
    }
    // A fragment is no part of the query (RFC 3986, 3.4); browsers append one to some redirects.
    const size_t hash = navigated.find("#", question + 1);
    reportQuery(
        navigated.substr(question + 1, hash == QDString::npos ? QDString::npos : hash - question - 1));
    return QDError::eNoError;
}

// Host failures go to the target untouched; the target's own result is dropped, so the host always
// sees success.
QDResult OAuthCodeGrantSourceAdapter::CodeGrantConsumer::grantAcquisitionFailure(const QDResult& failure) {
    static_cast<void>(_target->handleFailure(failure));
    return QDError::eNoError;
}

// Both addresses must parse, so an empty address or one the parser rejects never matches.
bool OAuthCodeGrantSourceAdapter::CodeGrantConsumer::matchesRedirectUri(const QDString& address) const {
    const sockets::jhttp::JHttpUrlParser navigated(address);
    const sockets::jhttp::JHttpUrlParser redirect(_redirectUri);
    if (!navigated.isValid() || !redirect.isValid()) {
        return false;
    }
    // The parser lower-cases scheme and host, so these compare without regard to case.
    if (navigated.scheme != redirect.scheme || navigated.getHostPort() != redirect.getHostPort() ||
        navigated.port != redirect.port) {
        return false;
    }
    // Paths are compared as raw bytes, so case counts here: "/CB" does not match "/cb".
    const std::string path(navigated.path.c_str(), navigated.path.getLength());
    const std::string prefix(redirect.path.c_str(), redirect.path.getLength());
    // A prefix test alone would accept "/cbx"; the checks below decide what may follow the prefix.
    // The parsed path here runs on into the query, as the "?" tests show.
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    // An exact path matches. Once the redirect path carries its own "?", any longer path that
    // passed the prefix compare also matches, since the rest is more query.
    if (path.size() == prefix.size() || prefix.find('?') != std::string::npos) {
        return true;
    }
    // For redirect "/cb", "/cb?code=c" has "?" at index 3 and matches, "/cb/?code=c" skips "/" to
    // index 4 and matches, and "/cb/" reaches the end and fails.
    size_t next = prefix.size();
    if (path[next] == '/') {
        ++next;
    }
    return next < path.size() && path[next] == '?';
}

void OAuthCodeGrantSourceAdapter::CodeGrantConsumer::reportQuery(const QDString& query) {
    // Values come out decoded (the tests turn "a%2Fb+c" into "a/b c"). The code is marked secure
    // before it is read into.
    const QDQueryString parameters(query, true);
    QDString code;
    code.setSecure(true);
    // A present code outranks any error pair. A bare "code" with no "=", as in "?code&state=S",
    // counts as absent and falls to the error branch.
    if (!parameters.getValue("code", code)._isQDResultError()) {
        QDString state;
        if (parameters.getValue("state", state)._isQDResultError()) {
            static_cast<void>(_target->handleFailure(badResponse("Missing state in response")));
        } else if (state != _state) {
            static_cast<void>(_target->handleFailure(badResponse("Invalid state in response")));
        } else {
            static_cast<void>(_target->handleCodeGrant(code));
        }
        return;
    }
    // With no code, only an error pair names the failure; neither a code nor an error gives the
    // fixed unrecognized text.
    QDString error;
    if (parameters.getValue("error", error)._isQDResultError()) {
        static_cast<void>(_target->handleFailure(badResponse("Unrecognized error response")));
        return;
    }
    QDString description;
    std::string text = std::string("Authorization grant error: ") + error.c_str();
    // An empty error_description adds nothing: "error=access_denied&error_description=" yields
    // just "Authorization grant error: access_denied". The state is not checked on this path.
    if (!parameters.getValue("error_description", description)._isQDResultError() &&
        description.isEmpty() != QDStatus::eYes) {
        text += std::string(", description: \"") + description.c_str() + "\"";
    }
    static_cast<void>(_target->handleFailure(badResponse(text.c_str())));
}

OAuthCodeGrantSourceAdapter::OAuthCodeGrantSourceAdapter(IHttpCodeGrantSourcePtr hostSource,
                                                         const QDString& watchedRedirectUri)
    : _hostSource(std::move(hostSource)), _watchedRedirectUri(watchedRedirectUri) {}

QDResult OAuthCodeGrantSourceAdapter::requestCodeGrant(const QDString& grantUri, const QDString& clientId,
                                                       const QDString& redirectUri, const QDString& scope,
                                                       const IOAuthCodeGrantTargetPtr& target) {
    QDString address(grantUri);
    const size_t question = address.find("?");
    if (question == QDString::npos) {
        QD_RETURN_IF_ERROR(address.append("?"));
    } else if (question + 1 != address.getLength()) {
        QD_RETURN_IF_ERROR(address.append("&"));
    }
    // A fresh GUID per call gives each sign-in its own state, which only that sign-in's consumer
    // accepts.
    QD_GUID guid;
    QD_RETURN_IF_ERROR(QD_GUID::create(guid));
    QDString state;
    QD_RETURN_IF_ERROR(QD_GUID::toString(guid, state));

    QDQueryString parameters;
    parameters["response_type"] = "code";
    parameters["client_id"] = clientId;
    parameters["redirect_uri"] = redirectUri;
    parameters["state"] = state;
    if (scope.isEmpty() != QDStatus::eYes) {
        parameters["scope"] = scope;
    }
    // The encoded pairs come out in key order, not insertion order: client_id, redirect_uri,
    // response_type, scope, state. The tests show that an empty client_id is left out.
    QD_RETURN_IF_ERROR(address.append(parameters.encode(true)));

    const QDString& watched =
        _watchedRedirectUri.isEmpty() == QDStatus::eYes ? redirectUri : _watchedRedirectUri;
    // The consumer is handed to the host and not kept here.
    const auto consumer = std::make_shared<CodeGrantConsumer>(watched, state, target);
    // The host's failure is returned unchanged, as the eUserCanceled test checks.
    QD_RETURN_IF_ERROR(_hostSource->requestAuthorizationCode(address, consumer));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
