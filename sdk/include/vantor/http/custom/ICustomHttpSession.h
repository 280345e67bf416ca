// A host's own HTTP transport, which vantor::http::custom::createCustomHttpSessionAdapter makes a public
// session of. Not reference counted: the host owns it and keeps it alive while an adapter over it
// lives; the library never destroys it. The library calls the two send operations only, on the
// caller's thread, with the caller's arguments unchanged.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpSession.h>

namespace vantor {
namespace http {
namespace custom {

class ICustomHttpSession {
public:
    virtual ~ICustomHttpSession() {}
    // Never called by the library: it keeps the slots of the operations below.
    virtual void reserved() {}
    virtual RCode sendSimpleRequest(IHttpRequest* request, uint32_t timeoutMs,
                                    IHttpRedirectCallback* redirectCallback,
                                    IHttpSimpleResponseHandler* handler,
                                    IHttpActiveRequest*& activeRequest) = 0;
    virtual RCode sendStreamRequest(IHttpRequest* request, uint32_t timeoutMs,
                                    IHttpRedirectCallback* redirectCallback,
                                    IHttpStreamResponseHandler* handler,
                                    IHttpActiveRequest*& activeRequest) = 0;
};

}  // namespace custom
}  // namespace http
}  // namespace vantor
