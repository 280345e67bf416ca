// Adapters that let a host's own HTTP transport stand in for the library's sessions, and the responses
// it reports to the library's handlers. Each factory answers 2000 with one reference for the caller in
// its out-parameter, which it writes only on success; 2005 for a null host object.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>
#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/IHttpHeaders.h>
#include <vantor/http/IHttpResponse.h>
#include <vantor/http/IHttpSession.h>
#include <vantor/http/custom/ICustomHttpActiveRequest.h>
#include <vantor/http/custom/ICustomHttpSession.h>

namespace vantor {
namespace http {
namespace custom {

// The host's transport as a session: sends check the request and the handler (2005, the host not
// called) and pass everything else through unchanged.
VANTOR_EXPORT RCode createCustomHttpSessionAdapter(ICustomHttpSession* customSession, IHttpSession*& session);
// The host's request in flight as an active request whose abort is the host's.
VANTOR_EXPORT RCode createCustomHttpRequestAdapter(ICustomHttpActiveRequest* customRequest,
                                                   IHttpActiveRequest*& request);
// A response of status, a copy of statusLine and a copy of headers, which must be a list the library
// made (2005 for a list of the host's own, or a null line or list).
VANTOR_EXPORT RCode createHttpResponse(unsigned short status, const char* statusLine, IHttpHeaders* headers,
                                       IHttpResponse*& response);

}  // namespace custom
}  // namespace http
}  // namespace vantor
