/*
 * Parses the JSON body of an answer once and keeps copies of its "error", "error_description" and
 * "scope" strings, along with flags for which were present. The format methods build failure texts
 * from those copies, and the derived analysers pick one of them to set the result.
 */
#include "comm/oauth/session/HttpAuthResponseAnalyzer.h"

#include <cstddef>

#include "qdrt/json/QDJsonParser.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace comm::http::auth {

namespace {

// Reads the string member name of json into out; false when it is absent or not a string.
bool readStringMember(const QDJsonValue& json, const char* name, QDString& out) {
    // Both steps must succeed. A member that is a number or an array fails the getString step, so
    // {"error":400} is not an error object and "scope":["write"] counts as no scope.
    QDJsonValue member;
    return !json.getMember(name, member)._isQDResultError() && !member.getString(out)._isQDResultError();
}

}  // namespace

HttpAuthResponseAnalyzer::HttpAuthResponseAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body) {
    // The checks short-circuit in order: the content type, then an empty body, then parsing, then
    // the object check, then the "error" string. Any failure returns with _isAuthError false and
    // the result untouched.
    if (!isJsonResponse(headers) || body.getSize() == 0 ||
        QDJsonParser::parse(reinterpret_cast<const char*>(body.getData()),
                            static_cast<size_t>(body.getSize()), _json)
            ._isQDResultError() ||
        !_json.isObject() || !readStringMember(_json, "error", _error)) {
        return;
    }
    // Only "error" is required. The description and scope are optional, and a missing or
    // non-string one just clears its flag.
    _isAuthError = true;
    _hasDescription = readStringMember(_json, "error_description", _errorDescription);
    _hasScope = readStringMember(_json, "scope", _scope);
}

bool HttpAuthResponseAnalyzer::isJsonResponse(const HttpHeaderList& headers) {
    // Delegates to the engine's check, which the tests show accepts
    // "Application/JSON;charset=UTF-8" but rejects "application/problem+json".
    return !sockets::jhttp::JHttpUtil::checkJsonContentType(headers)._isQDResultError();
}

QDString HttpAuthResponseAnalyzer::formatMalformedRequest() const {
    QDString text;
    // Values go in through "%s" as arguments and never as the format, so percent signs in the body
    // appear literally.
    if (_hasDescription) {
        (void)text.format("Malformed authorization request: \"%s\"", _errorDescription.c_str());
    } else {
        text = "Malformed authorization request";
    }
    return text;
}

QDString HttpAuthResponseAnalyzer::formatAuthorizationError() const {
    QDString text;
    if (_hasDescription) {
        (void)text.format("Authorization error: \"%s\": \"%s\"", _error.c_str(), _errorDescription.c_str());
    } else {
        (void)text.format("Authorization error: \"%s\"", _error.c_str());
    }
    return text;
}

QDString HttpAuthResponseAnalyzer::formatInsufficientScope() const {
    QDString text;
    // There are four cases by which optional members were read. For example, scope "read write"
    // with description "needs write" yields: need scope="read write": "needs write".
    if (_hasDescription && _hasScope) {
        (void)text.format("Insufficient authorization scope, need scope=\"%s\": \"%s\"", _scope.c_str(),
                          _errorDescription.c_str());
    } else if (_hasDescription) {
        (void)text.format("Insufficient authorization scope: \"%s\"", _errorDescription.c_str());
    } else if (_hasScope) {
        (void)text.format("Insufficient authorization scope, need scope=\"%s\"", _scope.c_str());
    } else {
        text = "Insufficient authorization scope";
    }
    return text;
}

}  // namespace comm::http::auth
