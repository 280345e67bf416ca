// Hears a stream request for the session layer (comm::http::IHttpPushStreamDownloadListener) and hands
// it to the host's stream handler: the headers, the body chunks, the end; or a response that is not
// streamed with its body; or a failure. Keeps the current public response (one reference) for the end
// call. Only points at the handler, which the host keeps alive until the request has ended. The chunks
// come on the download's body thread, everything else on the session's "Notify" worker; answers 2000 to
// every call.
#pragma once

#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/types/RefPtr.h>

#include "comm/http/IHttpPushStreamDownloadListener.h"

namespace endpoint::http {

class HttpStreamResponseHandlerAdapter : public comm::http::IHttpPushStreamDownloadListener {
public:
    explicit HttpStreamResponseHandlerAdapter(vantor::http::IHttpStreamResponseHandler* handler);

    QDResult onResponseHeaders(const comm::http::HttpResponse& response) override;
    QDResult onDownloadRefused(const comm::http::HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    // Makes the current response of value: true; false after telling the host "Failed to create response".
    bool makeCurrent(const comm::http::HttpResponse& value);

    vantor::http::IHttpStreamResponseHandler* const handler_;     // the host's; not owned
    vantor::types::RefPtr<vantor::http::IHttpResponse> current_;  // empty until the headers came
};

}  // namespace endpoint::http
