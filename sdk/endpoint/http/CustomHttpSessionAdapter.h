// A host's own HTTP transport as a public session (vantor::http::IHttpSession): checks the request and
// the handler, then passes every argument through unchanged and answers what the host answers. Only
// points at the host's session, which outlives it. Has no client session of the session layer. Made
// with count 0 (see RefCounted); every call runs on the caller's thread.
#pragma once

#include <vantor/http/custom/ICustomHttpSession.h>

#include "endpoint/http/IHttpSessionInternal.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class CustomHttpSessionAdapter : public sdk::api::types::RefCounted<IHttpSessionInternal> {
public:
    explicit CustomHttpSessionAdapter(vantor::http::custom::ICustomHttpSession* session);

    // 2005 without request or handler, the host not called.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpSimpleResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override;
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpStreamResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override;
    // Empty.
    comm::httpclient::IHttpClientSessionPtr getClientSession() override;

private:
    vantor::http::custom::ICustomHttpSession* const session_;  // the host's; not owned
};

}  // namespace endpoint::http
