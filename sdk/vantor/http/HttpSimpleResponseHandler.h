// A host's VTRHttpSimpleResponseHandler as the public handler of a simple send: responses become
// VTRHttpResponse objects, bodies copies, failures error objects of the public code alone. Retains the
// delegate; the active-request object of the send keeps it alive. Called on the session's notification
// thread.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/objc/VTRHttpSimpleResponseHandler.h>

#include <memory>

namespace vantor::http {

class HttpSimpleResponseHandler : public IHttpSimpleResponseHandler {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The HTTP simple response handler is nil";

    explicit HttpSimpleResponseHandler(std::shared_ptr<objc::VTRHttpSimpleResponseHandler> delegate);

    // A response object that cannot be made reaches the delegate as the failure 2004.
    void onResponseReceived(IHttpResponse* response, const void* body, size_t size) override;
    // Nothing for a null result.
    void onFailure(types::IResult* result) override;

private:
    const std::shared_ptr<objc::VTRHttpSimpleResponseHandler> _delegate;  // never null
};

}  // namespace vantor::http
