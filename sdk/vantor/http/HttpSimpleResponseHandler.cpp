#include "vantor/http/HttpSimpleResponseHandler.h"

#include <utility>

#include "vantor/http/DelegateDelivery.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::http {

HttpSimpleResponseHandler::HttpSimpleResponseHandler(
    std::shared_ptr<objc::VTRHttpSimpleResponseHandler> delegate)
    : _delegate(std::move(delegate)) {}

void HttpSimpleResponseHandler::onResponseReceived(IHttpResponse* response, const void* body, size_t size) {
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverResponse(
        "VTRHttpSimpleResponseHandler::onResponseReceived", *delegate, response,
        [&](const auto& wrapped) { delegate->onResponseReceived(wrapped, objc::dataOf(body, size)); });
}

void HttpSimpleResponseHandler::onFailure(types::IResult* result) {
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverFailure("VTRHttpSimpleResponseHandler::onFailure", *delegate, result);
}

}  // namespace vantor::http
