/*
 * Wraps a public response for the binding. The code and status line are read from it on demand,
 * and its headers come back as a new binding list. wrap reports through a QDResult, not an Error.
 */
#include "vantor/objc/VTRHttpResponseImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/BindingValues.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRHttpHeadersImpl.h"

namespace vantor::objc {

using vantor::types::RefPtr;

VTRHttpResponseImpl::VTRHttpResponseImpl(RefPtr<vantor::http::IHttpResponse> httpResponse)
    : _httpResponse(std::move(httpResponse)) {}

std::optional<std::string> VTRHttpResponseImpl::responseStatusLine() const {
    return textOf(_httpResponse->responseStatusLine());
}

std::shared_ptr<VTRHttpHeaders> VTRHttpResponseImpl::getHeaders(std::shared_ptr<Error>* error) const {
    return bindingCall<std::shared_ptr<VTRHttpHeaders>>("VTRHttpResponse::getHeaders", error, [&] {
        RefPtr<vantor::http::IHttpHeaders> headers;
        // Same pattern as the request's headers: a failed call answers null, and a made list holds
        // the reference taken here.
        return succeeded(_httpResponse->getHeaders(headers.ref()), error)
                   ? VTRHttpHeadersImpl::wrap(std::move(headers), error)
                   : nullptr;
    });
}

std::shared_ptr<VTRHttpResponse> VTRHttpResponseImpl::wrap(vantor::http::IHttpResponse* response,
                                                           QDResult& result) {
    RefPtr<vantor::http::IHttpResponse> held;
    // reset takes the raw pointer into held, which the new object then owns a reference through.
    held.reset(response);
    std::shared_ptr<VTRHttpResponseImpl> made;
    // result always receives makeOver's code, success included; made stays null when that code is
    // a failure.
    result = makeOver(made, std::move(held), kMissing);
    return made;
}

}  // namespace vantor::objc
