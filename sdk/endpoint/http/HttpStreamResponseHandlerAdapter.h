// Hears a stream request for the session layer (comm::http::IHttpPushStreamDownloadListener) and hands
// it to the host's stream handler: the headers, the body chunks, the end; or a response that is not
// streamed with its body; or a failure. A failure is the last the handler hears of the request: what
// the session layer still hands over after it (the chunks and the end of a response whose public
// object could not be made) is dropped, and a chunk is then refused, which stops the download. As an
// accepted operation (see sdk::api::AcceptedOperation) the handler hears one end only, the request's or
// the library's stop, and what was kept for the request (its released handle's request) goes after it.
// Keeps the current public response (one reference) for the end call. Only points at the handler, which
// the host keeps alive until the request has ended. The chunks come on the download's body thread, the
// stop on its notification thread, everything else on the session's "Notify" worker.
#pragma once

#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <memory>

#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::http {

class HttpStreamResponseHandlerAdapter : public comm::http::IHttpPushStreamDownloadListener,
                                         public sdk::api::AcceptedOperation {
public:
    explicit HttpStreamResponseHandlerAdapter(vantor::http::IHttpStreamResponseHandler* handler);

    // 2000 to every call, but to a chunk after the handler heard a failure: 2028.
    QDResult onResponseHeaders(const comm::http::HttpResponse& response) override;
    QDResult onDownloadRefused(const comm::http::HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    // Logs the failure, then fail, unless the handler heard one; 2000.
    QDResult tellFailure(const QDResult& failure) override;
    // Makes the current response of value: 2000, or the code it could not be made with.
    vantor::RCode makeCurrent(const comm::http::HttpResponse& value);
    // The handler's onFailure with the report made of args, its last call for the request; the outcome
    // is taken already.
    template <class... Args>
    void fail(const Args&... args);

    vantor::http::IHttpStreamResponseHandler* const handler_;     // the host's; not owned
    vantor::types::RefPtr<vantor::http::IHttpResponse> current_;  // empty until the headers came
    std::atomic<bool> failed_{false};  // the handler heard a failure; read on the chunks' thread too
};

}  // namespace endpoint::http
