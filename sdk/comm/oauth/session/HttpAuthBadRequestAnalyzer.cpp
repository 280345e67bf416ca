/*
 * Narrows a 400 answer after the base analyzer has parsed it. Nothing changes when no
 * authorization error was found; otherwise invalid_request (in any case) becomes eUnexpected and
 * every other error becomes eBadProtocol.
 */
#include "comm/oauth/session/HttpAuthBadRequestAnalyzer.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

HttpAuthBadRequestAnalyzer::HttpAuthBadRequestAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body)
    : HttpAuthResponseAnalyzer(headers, body) {
    if (!_isAuthError) {
        return;
    }
    if (_error.icompare("invalid_request") == 0) {
        _result = QDResult(QDError::eUnexpected, formatMalformedRequest().c_str(), QD_LOCATION);
    } else {
        _result = QDResult(QDError::eBadProtocol, formatAuthorizationError().c_str(), QD_LOCATION);
    }
}

}  // namespace comm::http::auth
