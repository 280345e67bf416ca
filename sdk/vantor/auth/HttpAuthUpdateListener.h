// A host's VTRAuthHttpAuthorizerDelegate as the public update listener of one authoriser object, which it
// reports about. Retains the delegate, and holds the authoriser object weakly: once that object is gone
// nothing reaches the delegate. Kept by the authoriser object while added. Called on the library thread
// that handled the token response.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>
#include <vantor/objc/VTRAuthHttpAuthorizer.h>
#include <vantor/objc/VTRAuthHttpAuthorizerDelegate.h>

#include <memory>

namespace vantor::auth {

class HttpAuthUpdateListener : public IHttpAuthUpdateListener {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The delegate is nil";

    HttpAuthUpdateListener(std::shared_ptr<objc::VTRAuthHttpAuthorizerDelegate> delegate,
                           std::weak_ptr<objc::VTRAuthHttpAuthorizer> authorizer);

    void handleAuthUpdate() override;

private:
    const std::shared_ptr<objc::VTRAuthHttpAuthorizerDelegate> _delegate;  // never null
    const std::weak_ptr<objc::VTRAuthHttpAuthorizer> _authorizer;
};

}  // namespace vantor::auth
