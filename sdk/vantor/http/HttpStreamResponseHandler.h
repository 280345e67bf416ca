// A host's VTRHttpStreamResponseHandler as the public handler of a stream send: responses become
// VTRHttpResponse objects, chunks and bodies copies, failures error objects of the public code alone.
// Retains the delegate; the active-request object of the send keeps it alive. Chunks come on the
// download's thread, the rest on the session's notification thread.
#pragma once

#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/objc/VTRHttpStreamResponseHandler.h>

#include <atomic>
#include <memory>

namespace vantor::http {

class HttpStreamResponseHandler : public IHttpStreamResponseHandler {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The HTTP stream response handler is nil";

    explicit HttpStreamResponseHandler(std::shared_ptr<objc::VTRHttpStreamResponseHandler> delegate);

    // A response object that cannot be made reaches the delegate as the failure 2004. A delegate
    // that has heard a failure hears nothing more of the request: the chunks and the end of a
    // response whose head failed so are dropped.
    void onResponseHeadersReceived(IHttpResponse* response) override;
    void onResponseBodyDataChunkReceived(const void* data, size_t size) override;
    void onResponseReceived(IHttpResponse* response) override;
    void onNoDataResponseReceived(IHttpResponse* response, const void* body, size_t size) override;
    // Nothing for a null result.
    void onFailure(types::IResult* result) override;

private:
    const std::shared_ptr<objc::VTRHttpStreamResponseHandler> _delegate;  // never null
    // The delegate has heard a failure. Chunks come on another thread than the head.
    std::atomic<bool> _failed{false};
};

}  // namespace vantor::http
