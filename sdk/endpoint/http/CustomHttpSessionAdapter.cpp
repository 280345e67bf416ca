/*
 * Forwards a host's two send calls after turning away a null request or handler with 2005. Every
 * other argument, including a null redirect callback, goes through unchanged, and so does the
 * host's answer. activeRequest is the caller's own reference, so whatever the host writes into it
 * reaches the caller directly.
 */
#include "endpoint/http/CustomHttpSessionAdapter.h"

#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::http {

CustomHttpSessionAdapter::CustomHttpSessionAdapter(vantor::http::custom::ICustomHttpSession* session)
    : session_(session) {}

vantor::RCode CustomHttpSessionAdapter::sendSimpleRequest(
    vantor::http::IHttpRequest* request, uint32_t timeoutMs,
    vantor::http::IHttpRedirectCallback* redirectCallback, vantor::http::IHttpSimpleResponseHandler* handler,
    vantor::http::IHttpActiveRequest*& activeRequest) {
    // Checked here so that the host is never called without a request or without a handler to
    // answer to; redirectCallback may still be null.
    if (request == nullptr || handler == nullptr) {
        return sdk::api::types::mapToRCode(QDError::eBadParameter);
    }
    return session_->sendSimpleRequest(request, timeoutMs, redirectCallback, handler, activeRequest);
}

vantor::RCode CustomHttpSessionAdapter::sendStreamRequest(
    vantor::http::IHttpRequest* request, uint32_t timeoutMs,
    vantor::http::IHttpRedirectCallback* redirectCallback, vantor::http::IHttpStreamResponseHandler* handler,
    vantor::http::IHttpActiveRequest*& activeRequest) {
    if (request == nullptr || handler == nullptr) {
        return sdk::api::types::mapToRCode(QDError::eBadParameter);
    }
    return session_->sendStreamRequest(request, timeoutMs, redirectCallback, handler, activeRequest);
}

// No client session of the session layer stands behind a host's transport, so there is none to
// give.
comm::httpclient::IHttpClientSessionPtr CustomHttpSessionAdapter::getClientSession() {
    return nullptr;
}

}  // namespace endpoint::http
