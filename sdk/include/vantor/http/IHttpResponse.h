// A response as a handler receives it: status, the status line's reason phrase and the headers in the
// order received. Immutable; reference counted: valid during the handler's call, retained by a host
// that keeps it. The operations follow IRef's in this order.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpHeaders.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpResponse : public types::IRef {
public:
    // The HTTP status.
    virtual uint16_t code() const = 0;
    // The reason phrase of the status line ("OK"), never null; valid while the response lives.
    virtual const char* responseStatusLine() const = 0;
    // A copy of the headers, one reference for the caller: 2000.
    virtual RCode getHeaders(IHttpHeaders*& headers) const = 0;
};

}  // namespace http
}  // namespace vantor
