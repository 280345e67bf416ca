// HTTP sessions (HTTPS only, as vantor::http's), requests and header lists for hosts of the object
// binding, over vantor::http::createHttpSession, createRequest and createHeaderList. Each call first
// empties error (which may be null); a failure puts the error object of its public code there and
// answers null: sessions and requests answer 2007 while the library is not initialised. Any thread.
#pragma once

#include <vantor/Export.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpHeaders.h>
#include <vantor/objc/VTRHttpRequest.h>
#include <vantor/objc/VTRHttpSession.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRHttp {
public:
    VTRHttp() = delete;

    // A new private session, with a thread of its own that ends with the session.
    VANTOR_EXPORT static std::shared_ptr<VTRHttpSession> httpSession(std::shared_ptr<Error>* error);
    // A new request: GET, no address, no headers, an empty body.
    VANTOR_EXPORT static std::shared_ptr<VTRHttpRequest> httpRequest(std::shared_ptr<Error>* error);
    // A new, empty header list.
    VANTOR_EXPORT static std::shared_ptr<VTRHttpHeaders> httpHeaders(std::shared_ptr<Error>* error);
};

}  // namespace objc
}  // namespace vantor
