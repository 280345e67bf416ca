// Adapters that let a host's own HTTP transport stand in for the library's sessions. Answer 2018 (not
// implemented) in this build.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {

class IHttpActiveRequest;
class IHttpHeaders;
class IHttpResponse;
class IHttpSession;

namespace custom {

class ICustomHttpActiveRequest;
class ICustomHttpSession;

// Wraps the host's transport as a session.
VANTOR_EXPORT RCode createCustomHttpSessionAdapter(ICustomHttpSession* customSession, IHttpSession*& session);
// Wraps the host's request in flight.
VANTOR_EXPORT RCode createCustomHttpRequestAdapter(ICustomHttpActiveRequest* customRequest,
                                                   IHttpActiveRequest*& request);
// A response for the host's transport to deliver: status, status line and a copy of headers.
VANTOR_EXPORT RCode createHttpResponse(unsigned short status, const char* statusLine, IHttpHeaders* headers,
                                       IHttpResponse*& response);

}  // namespace custom
}  // namespace http
}  // namespace vantor
