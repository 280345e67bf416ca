// A sent request (vantor::http::IHttpActiveRequest) for hosts of the object binding. It retains the
// redirect and response delegates of the send, and the library calls them through it: the host keeps
// it until its handler has had the final callback, or until it has aborted the request and no callback
// is under way. Letting it go earlier aborts the request. Any thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>

namespace vantor {
namespace objc {

class VTRHttpActiveRequest {
public:
    virtual ~VTRHttpActiveRequest() = default;
    // The public handle, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpActiveRequest* get() const = 0;
    // Ends the request without a further callback, unless its outcome was already on its way.
    virtual void abort() = 0;
};

}  // namespace objc
}  // namespace vantor
