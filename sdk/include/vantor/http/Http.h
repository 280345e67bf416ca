// Plain HTTP sessions, requests and header lists. Answer 2018 (not implemented) in this build.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {

class IHttpHeaders;
class IHttpRequest;
class IHttpSession;

// A new private HTTP session.
VANTOR_EXPORT RCode createHttpSession(IHttpSession*& session);
// A new, empty request.
VANTOR_EXPORT RCode createRequest(IHttpRequest*& request);
// A new, empty header list.
VANTOR_EXPORT RCode createHeaderList(IHttpHeaders*& headers);

}  // namespace http
}  // namespace vantor
