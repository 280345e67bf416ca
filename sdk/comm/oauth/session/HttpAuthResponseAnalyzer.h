// Reads the OAuth error object ("error", "error_description", "scope") that a resource server may
// put into the JSON body of a 400 or 403 answer to an authorised request. A plain value built on
// the caller's stack for one answer: it copies what it reads and keeps nothing of the headers or
// the body. The derived analysers of the two statuses turn what it read into the request's result.
// Any thread.
#pragma once

#include "comm/http/HttpHeaderList.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class HttpAuthResponseAnalyzer {
public:
    // Never fails: an answer of another content type, a body that is not JSON, or JSON without a
    // string member "error" leaves isAuthError false, so the request hands the answer on.
    HttpAuthResponseAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body);

    // Whether the body is an OAuth error object.
    bool isAuthError() const { return _isAuthError; }
    // The result the request reports; 2000 without text until a derived analyser sets it.
    QDResult getResult() const { return _result; }
    // Whether "Content-Type" names JSON (the engine's JSON content-type check).
    static bool isJsonResponse(const HttpHeaderList& headers);

    // The failure texts, each inserted value in literal double quotes.
    QDString formatMalformedRequest() const;
    QDString formatAuthorizationError() const;
    QDString formatInsufficientScope() const;

protected:
    bool _isAuthError = false;
    // The parsed body; empty when it did not parse.
    QDJsonValue _json;
    bool _hasDescription = false;
    bool _hasScope = false;
    QDString _error;
    QDString _errorDescription;
    QDString _scope;
    // 2000 without text until a derived analyser sets it.
    QDResult _result{QDError::eNoError};
};

}  // namespace comm::http::auth
