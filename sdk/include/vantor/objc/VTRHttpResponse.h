// A response (vantor::http::IHttpResponse) as a host of the object binding receives it: status, reason
// phrase and headers. Holds one reference to the public response, so a host may keep it. Immutable; any
// thread.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpResponse.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpHeaders.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRHttpResponse {
public:
    virtual ~VTRHttpResponse() = default;
    // The public response, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpResponse* get() const = 0;
    // The HTTP status.
    virtual uint16_t code() const = 0;
    // The reason phrase of the status line ("OK").
    virtual std::optional<std::string> responseStatusLine() const = 0;
    // A copy of the headers; an error object in error and null on failure.
    virtual std::shared_ptr<VTRHttpHeaders> getHeaders(std::shared_ptr<Error>* error) const = 0;
};

}  // namespace objc
}  // namespace vantor
