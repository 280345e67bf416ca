// HTTP sessions, requests and header lists, without authorisation. Sessions speak HTTPS only: a request
// for an "http://" address fails with 2008 "Unsupported URI scheme "http"". Each factory answers 2000
// with one reference for the caller in its out-parameter, which it writes only on success; sessions and
// requests answer 2007 while the library is not initialised.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>
#include <vantor/http/IHttpHeaders.h>
#include <vantor/http/IHttpRequest.h>
#include <vantor/http/IHttpSession.h>

namespace vantor {
namespace http {

// A new private HTTP session, with a thread of its own that ends with the session.
VANTOR_EXPORT RCode createHttpSession(IHttpSession*& session);
// A new request: GET, no address, no headers, an empty body.
VANTOR_EXPORT RCode createRequest(IHttpRequest*& request);
// A new, empty header list.
VANTOR_EXPORT RCode createHeaderList(IHttpHeaders*& headers);

}  // namespace http
}  // namespace vantor
