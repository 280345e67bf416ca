/*
 * Makes an HTTP session whose requests are authorised by a binding authoriser. It asks the public
 * library for the session and wraps the result as a VTRHttpSession.
 */
#include <vantor/auth/http/AuthHttp.h>
#include <vantor/objc/VTRAuthHttp.h>

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/VTRHttpSessionImpl.h"

namespace vantor::objc {

std::shared_ptr<VTRHttpSession> VTRAuthHttp::httpSessionWithAuthorizer(
    const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRHttpSession>>("VTRAuthHttp::httpSessionWithAuthorizer", error, [&] {
        vantor::types::RefPtr<vantor::http::IHttpSession> session;
        // A null authoriser is reported as an invalid parameter, not with a missing-object text.
        if (authorizer == nullptr) {
            storeError(error, kRCodeInvalidParameter);
            return std::shared_ptr<VTRHttpSession>();
        }
        // The session is wrapped only if the library succeeded; otherwise the stored error stands
        // and null is returned.
        return succeeded(vantor::auth::http::createAuthorizedHttpSession(authorizer->get(), session.ref()),
                         error)
                   ? VTRHttpSessionImpl::wrap(std::move(session), error)
                   : nullptr;
    });
}

}  // namespace vantor::objc
