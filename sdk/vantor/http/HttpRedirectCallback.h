// A host's VTRHttpRedirectCallback as the public redirect callback of a send. Retains the delegate; the
// active-request object of the send keeps it alive. Called on the session's notification thread.
#pragma once

#include <vantor/http/IHttpRedirectCallback.h>
#include <vantor/objc/VTRHttpRedirectCallback.h>

#include <memory>

namespace vantor::http {

class HttpRedirectCallback : public IHttpRedirectCallback {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The HTTP redirect callback is nil";

    explicit HttpRedirectCallback(std::shared_ptr<objc::VTRHttpRedirectCallback> delegate);

    // False for a null location; else the delegate's answer.
    bool shouldFollowRedirect(uint16_t status, const char* location) override;

private:
    const std::shared_ptr<objc::VTRHttpRedirectCallback> _delegate;  // never null
};

}  // namespace vantor::http
