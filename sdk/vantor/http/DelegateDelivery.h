// How the response-handler wrappers hand the library's callbacks to a host delegate: a response as a new
// VTRHttpResponse (one that cannot be made as the failure of its code instead), a failure as the error
// object of its public code alone. Nothing a delegate throws gets back into the library.
#pragma once

#include <vantor/http/IHttpResponse.h>
#include <vantor/types/ITypes.h>

#include <atomic>
#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "vantor/objc/VTRError.h"
#include "vantor/objc/VTRHttpResponseImpl.h"

namespace vantor::http {

// deliver(the response object) for a response that could be wrapped, else delegate.onFailure, with
// *failed set first when given: the failure may be the delegate's last callback, after which the
// caller may be gone.
template <class Delegate, class Deliver>
void deliverResponse(const char* function, Delegate& delegate, IHttpResponse* response, Deliver&& deliver,
                     std::atomic<bool>* failed = nullptr) {
    endpoint::sdk::api::guardVoidCall(function, [&] {
        QDResult made;
        const auto wrapped = objc::VTRHttpResponseImpl::wrap(response, made);
        if (wrapped == nullptr) {
            if (failed != nullptr) {
                *failed = true;
            }
            delegate.onFailure(
                objc::VTRError::errorWithRCode(endpoint::sdk::api::types::mapToRCode(made.getCode())));
            return;
        }
        std::forward<Deliver>(deliver)(wrapped);
    });
}

// delegate.onFailure with the error of result's code; nothing for a null result.
template <class Delegate>
void deliverFailure(const char* function, Delegate& delegate, types::IResult* result) {
    if (result != nullptr) {
        endpoint::sdk::api::guardVoidCall(
            function, [&] { delegate.onFailure(objc::VTRError::errorWithRCode(result->code())); });
    }
}

}  // namespace vantor::http
