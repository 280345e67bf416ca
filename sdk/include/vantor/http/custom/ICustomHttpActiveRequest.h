// A host's own handle of a request in flight, which vantor::http::custom::createCustomHttpRequestAdapter
// makes a public active request of. Not reference counted: the host owns it and keeps it alive while
// an adapter over it lives; the library never destroys it.
#pragma once

namespace vantor {
namespace http {
namespace custom {

class ICustomHttpActiveRequest {
public:
    virtual ~ICustomHttpActiveRequest() {}
    // Never called by the library: it keeps the slot of the operation below.
    virtual void reserved() {}
    virtual void abort() = 0;
};

}  // namespace custom
}  // namespace http
}  // namespace vantor
