// Authorised HTTP sessions: sessions whose requests carry an authoriser's bearer token.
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

// A session whose requests obtain a token from authorizer first and carry it; a rejected token is
// renewed at most twice. 2000 with one reference for the caller; 2005 for an authoriser the library did
// not make, 2007 while the library is not initialised.
VANTOR_EXPORT RCode createAuthorizedHttpSession(IHttpAuthorizer* authorizer,
                                                vantor::http::IHttpSession*& httpSession);

}  // namespace http
}  // namespace auth
}  // namespace vantor
