/*
 * Maps an OAuth error object in a 403 answer to the request's result: "insufficient_scope" becomes
 * eNoAccess and any other error becomes eBadProtocol.
 */
#include "comm/oauth/session/HttpAuthForbiddenAnalyzer.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

HttpAuthForbiddenAnalyzer::HttpAuthForbiddenAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body)
    : HttpAuthResponseAnalyzer(headers, body) {
    // Without an error object the base class's default success stays.
    if (!_isAuthError) {
        return;
    }
    // icompare ignores case, so "Insufficient_Scope" also matches.
    if (_error.icompare("insufficient_scope") == 0) {
        _result = QDResult(QDError::eNoAccess, formatInsufficientScope().c_str(), QD_LOCATION);
    } else {
        _result = QDResult(QDError::eBadProtocol, formatAuthorizationError().c_str(), QD_LOCATION);
    }
}

}  // namespace comm::http::auth
