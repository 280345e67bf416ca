// Asks the host's redirect callback for the session layer (comm::httpclient::IHttpClientRedirectListener)
// whether a redirect is followed. Only points at the callback, which the host keeps alive until the
// request has ended. Called on the session's "Notify" worker.
#pragma once

#include <vantor/http/IHttpRedirectCallback.h>

#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "endpoint/sdk/api/HostCalls.h"

namespace endpoint::http {

class HttpRedirectCallbackAdapter : public comm::httpclient::IHttpClientRedirectListener {
public:
    explicit HttpRedirectCallbackAdapter(vantor::http::IHttpRedirectCallback* callback);

    // The host's answer for the status cut to 16 bits and the location's plain text: true 2000 (follow),
    // false 2031 (the redirect response becomes the request's response).
    QDResult shouldFollowRedirect(uint32_t status, const QDString& location) override;

private:
    vantor::http::IHttpRedirectCallback* const callback_;  // the host's; not owned
    // Of the run the request was made in: a worker its stop went on without asks nobody.
    const sdk::api::HostCalls::Door door_ = sdk::api::HostCalls::current();
};

}  // namespace endpoint::http
