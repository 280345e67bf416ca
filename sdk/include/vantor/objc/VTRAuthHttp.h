// Authorised sessions for hosts of the object binding: sessions whose requests carry an authoriser's
// bearer token, over vantor::auth::http::createAuthorizedHttpSession. Any thread.
#pragma once

#include <vantor/Export.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRAuthHttpAuthorizer.h>
#include <vantor/objc/VTRHttpSession.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthHttp {
public:
    VTRAuthHttp() = delete;

    // Empties error first; 2005 without authoriser, 2007 while the library is not initialised.
    VANTOR_EXPORT static std::shared_ptr<VTRHttpSession> httpSessionWithAuthorizer(
        const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer, std::shared_ptr<Error>* error);
};

}  // namespace objc
}  // namespace vantor
