// Authorised HTTP sessions: sessions whose requests carry an authoriser's bearer token. Answers 2018
// (not implemented) in this build.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {
class IHttpSession;
}

namespace auth {
class IHttpAuthorizer;

namespace http {

// A session whose requests obtain a token from authorizer first and carry it.
VANTOR_EXPORT RCode createAuthorizedHttpSession(IHttpAuthorizer* authorizer,
                                                vantor::http::IHttpSession*& httpSession);

}  // namespace http
}  // namespace auth
}  // namespace vantor
