// The host's receiver of a simple request's one outcome. Not reference counted: the host owns it and
// keeps it alive until the request has ended. Called on the session's notification thread ("Notify"),
// one callback of a session at a time, never on the sending thread; a callback may call the library.
#pragma once

#include <stddef.h>

#include <vantor/http/IHttpResponse.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpSimpleResponseHandler {
public:
    virtual ~IHttpSimpleResponseHandler() {}
    // The response, whatever its status, and its whole body (size bytes at body), valid during the call.
    virtual void onResponseReceived(IHttpResponse* response, const void* body, size_t size) = 0;
    // The request failed: the public code and the failure's path as its reason.
    virtual void onFailure(types::IResult* result) = 0;
};

}  // namespace http
}  // namespace vantor
