/*
 * Implements the public token agent over a shared internal agent by turning host arguments into
 * the session layer's request and response values, passing them to the internal agent, and
 * translating its results back into RCodes, each method wrapped in guardCall under its qualified
 * name. Header generation converts the address text, parses it through the provider held by
 * HttpSessionProviderHolder, checks the method, has the internal agent sign a fresh request, and
 * hands back that request's Authorization header as a retained secure string. Response inspection
 * copies the status code, status line and internal header list into an HttpResponse, then maps the
 * internal verdict to success, in progress for a rejected token, or an authorisation error with a
 * translated result object.
 */
#include "endpoint/auth/HttpTokenAgentAdapter.h"

#include <vantor/http/IHttpResponse.h>
#include <vantor/types/RefPtr.h>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/http/IHttpHeadersInternal.h"
#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "endpoint/sdk/api/types/SecureStringTranslator.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace endpoint::auth {

namespace {

using sdk::api::types::makeRetained;
using sdk::api::types::mapToRCode;

// The methods of the session layer's request value: GET (0) to OPTIONS (6).
constexpr int32_t kLastMethod = 6;

// The code of a failed result, or of its success.
vantor::RCode codeOf(const QDResult& result) {
    // Used only on results already found to be errors.
    return mapToRCode(result.getCode());
}

}  // namespace

vantor::RCode HttpTokenAgentAdapter::generateAuthorizationHeader(vantor::http::EHttpMethod method,
                                                                 const char* absoluteUri,
                                                                 vantor::types::IString*& headerValue) {
    return sdk::api::guardCall("endpoint::auth::HttpTokenAgentAdapter::generateAuthorizationHeader", [&] {
        QDString address;
        // The address is converted before the provider is looked up, which is why a null address
        // answers 2002 even when no provider is installed.
        if (const QDResult converted = address.assign(absoluteUri); converted._isQDResultError()) {
            return codeOf(converted);
        }
        // With no provider installed the call answers eNotInitialized, which the tests see as
        // 2007.
        const auto provider = http::HttpSessionProviderHolder::get();
        if (provider == nullptr) {
            return mapToRCode(QDError::eNotInitialized);
        }
        comm::http::HttpRequest request;
        QDString scheme;
        comm::io::ffo::CFFOAddressSet servers;
        // The parse fills request.host and request.uri; scheme and servers are only filled as
        // outputs and then dropped.
        if (const QDResult parsed =
                provider->parseAbsoluteUri(address, scheme, request.host, servers, request.uri);
            parsed._isQDResultError()) {
            return codeOf(parsed);
        }
        // The method is checked only after the address parses, so method 7 with an address that
        // fails to parse reports the parse failure (2017) and not the method (2005); 0 to 6 is the
        // accepted range.
        if (static_cast<int32_t>(method) < 0 || static_cast<int32_t>(method) > kLastMethod) {
            return mapToRCode(QDError::eBadParameter);
        }
        request.method = static_cast<int32_t>(method);
        // The internal agent writes into a separate request, of which only the headers are read.
        comm::http::HttpRequest signedRequest;
        if (const QDResult generated = agent_->generateAuthorizationHeader(request, signedRequest);
            generated._isQDResultError()) {
            return codeOf(generated);
        }
        QDString value;
        // Flagged secure before the header text is copied into it.
        value.setSecure(true);
        if (!sockets::jhttp::JHttpHeaderInterpreter(signedRequest.headers)
                 .getHeader("Authorization", value)) {
            return mapToRCode(QDError::eNotFound);
        }
        // A null result is taken as an allocation failure.
        vantor::types::IString* const text = makeRetained<sdk::api::types::SecureStringTranslator>(value);
        if (text == nullptr) {
            return mapToRCode(QDError::eNoMemory);
        }
        // The out-parameter is set only here, so every failing path leaves it as the caller passed
        // it.
        headerValue = text;
        return vantor::kRCodeSuccess;
    });
}

vantor::RCode HttpTokenAgentAdapter::inspectResponse(vantor::http::IHttpResponse* response,
                                                     vantor::types::IResult*& error) {
    return sdk::api::guardCall("endpoint::auth::HttpTokenAgentAdapter::inspectResponse", [&] {
        if (response == nullptr) {
            return mapToRCode(QDError::eBadParameter);
        }
        comm::http::HttpResponse value;
        value.statusCode = response->code();
        if (const QDResult converted = value.statusText.assign(response->responseStatusLine());
            converted._isQDResultError()) {
            return codeOf(converted);
        }
        vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
        // An error code from the host's response object is returned as it is, not remapped.
        if (const vantor::RCode copied = response->getHeaders(headers.ref());
            vantor::foundation::isError(static_cast<int>(copied))) {
            return copied;
        }
        // Only header objects that implement IHttpHeadersInternal can give the internal list; any
        // other IHttpHeaders is refused as a bad parameter.
        auto* const internalHeaders = dynamic_cast<http::IHttpHeadersInternal*>(headers.get());
        if (internalHeaders == nullptr) {
            return mapToRCode(QDError::eBadParameter);
        }
        value.headers = internalHeaders->getHeaderList();
        bool rejected = false;
        QDResult authorizationError;
        if (const QDResult inspected = agent_->inspectResponse(value, rejected, authorizationError);
            inspected._isQDResultError()) {
            return codeOf(inspected);
        }
        // A rejected token answers in progress (1005 in the tests) with no error object.
        if (rejected) {
            return mapToRCode(QDStatus::eInProgress);
        }
        // A 401 without a challenge ends here as plain success.
        if (!authorizationError._isQDResultError()) {
            return vantor::kRCodeSuccess;
        }
        vantor::types::IResult* const result =
            makeRetained<sdk::api::types::ResultTranslator>(authorizationError);
        if (result == nullptr) {
            return mapToRCode(QDError::eNoMemory);
        }
        // The error object is handed out only together with the authorisation error code (2305 in
        // the tests).
        error = result;
        return mapToRCode(QDNetworkError::eAuthError);
    });
}

}  // namespace endpoint::auth
