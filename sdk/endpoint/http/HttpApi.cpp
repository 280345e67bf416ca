/*
 * Builds the public HTTP objects and hands each out with one reference through handOut.
 * createHttpSession and createRequest read the run number, then the provider holders, and answer
 * 2007 when a provider is missing. createHttpSession creates the inner session, then a client
 * session over it, and registers the inner session with PrivateHttpSessions under that run before
 * wrapping the client. The host adapters and the response check their inputs first and answer 2005
 * before anything is made.
 */
#include "endpoint/http/HttpApi.h"

#include <utility>

#include "comm/http/IHttpSessionProvider.h"
#include "comm/httpclient/IHttpClientSessionProvider.h"
#include "endpoint/http/CustomHttpActiveRequestAdapter.h"
#include "endpoint/http/CustomHttpSessionAdapter.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/HttpHeaders.h"
#include "endpoint/http/HttpRequest.h"
#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpSession.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/http/IHttpHeadersInternal.h"
#include "endpoint/http/PrivateHttpSessions.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace endpoint::http {

namespace {

using sdk::api::types::makeRetained;
using sdk::api::types::mapToRCode;

// The network instance of every private session.
constexpr uint32_t kNetworkInstance = 0;

// Stores made (one reference) in out: 2000; 2004 when it could not be made.
template <class Made, class Out>
vantor::RCode handOut(Made* made, Out*& out) {
    // A null from makeRetained means the object could not be made; out is left as it was, so the
    // caller never receives half a result.
    if (made == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    out = made;
    return vantor::kRCodeSuccess;
}

}  // namespace

vantor::RCode HttpApi::createHttpSession(vantor::http::IHttpSession*& session) {
    // Taken before anything else and passed both to PrivateHttpSessions::add and to the new
    // session, tying both to the run in which the call began.
    const uint64_t run = sdk::api::RunNumber::current();
    const comm::http::IHttpSessionProviderPtr provider = HttpSessionProviderHolder::get();
    const comm::httpclient::IHttpClientSessionProviderPtr clients = HttpClientSessionProviderHolder::get();
    if (provider == nullptr || clients == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    comm::http::IHttpSessionOpaquePtr inner;
    // Any failure of the session layer is mapped to a public code and returned as it is; nothing
    // has been registered yet.
    if (const vantor::RCode code = mapToRCode(provider->createSession(kNetworkInstance, inner).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    comm::httpclient::IHttpClientSessionPtr client;
    if (const vantor::RCode code = mapToRCode(clients->createClientSession(inner, true, client).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    // Remembered last, once nothing can fail but the memory: a stop that ran meanwhile has shut down
    // the sessions it found, and this one must not outlive it.
    if (!PrivateHttpSessions::add(inner, run)) {
        // add refused the session, so it is shut down here. A failed shutdown is only logged as a
        // warning, and the caller still gets 2007.
        qdReportResultIfError(QDLogLevel::eWarning, inner->shutdown(), QD_LOCATION);
        return mapToRCode(QDError::eNotInitialized);
    }
    return handOut(makeRetained<HttpSession>(std::move(client), run), session);
}

vantor::RCode HttpApi::createRequest(vantor::http::IHttpRequest*& request) {
    const uint64_t run = sdk::api::RunNumber::current();
    const comm::http::IHttpSessionProviderPtr provider = HttpSessionProviderHolder::get();
    if (provider == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    comm::http::IHttpBodyComposerPtr composer;
    if (const vantor::RCode code = mapToRCode(provider->createBodyComposer(composer).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    // The new request keeps the composer and the run it was made in.
    return handOut(makeRetained<HttpRequest>(std::move(composer), run), request);
}

vantor::RCode HttpApi::createHeaderList(vantor::http::IHttpHeaders*& headers) {
    return handOut(makeRetained<HttpHeaders>(), headers);
}

vantor::RCode HttpApi::createCustomHttpSessionAdapter(vantor::http::custom::ICustomHttpSession* customSession,
                                                      vantor::http::IHttpSession*& session) {
    // A null host session gives 2005 and nothing is made.
    if (customSession == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    return handOut(makeRetained<CustomHttpSessionAdapter>(customSession), session);
}

vantor::RCode HttpApi::createCustomHttpRequestAdapter(
    vantor::http::custom::ICustomHttpActiveRequest* customRequest,
    vantor::http::IHttpActiveRequest*& request) {
    if (customRequest == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    return handOut(makeRetained<CustomHttpActiveRequestAdapter>(customRequest), request);
}

vantor::RCode HttpApi::createHttpResponse(unsigned short status, const char* statusLine,
                                          vantor::http::IHttpHeaders* headers,
                                          vantor::http::IHttpResponse*& response) {
    // The cast is null both for a null list and for a list the host implemented itself, so this
    // one check refuses both; only the library's lists offer getHeaderList.
    auto* const internal = dynamic_cast<IHttpHeadersInternal*>(headers);
    if (statusLine == nullptr || internal == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    // statusLine is copied into a std::string, so the caller may change or free its text once this
    // returns.
    return handOut(makeRetained<HttpResponse>(status, std::string(statusLine), internal->getHeaderList()),
                   response);
}

}  // namespace endpoint::http
