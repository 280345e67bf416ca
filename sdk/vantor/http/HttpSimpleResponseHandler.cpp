#include "vantor/http/HttpSimpleResponseHandler.h"

#include <utility>

#include "vantor/http/DelegateDelivery.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::http {

HttpSimpleResponseHandler::HttpSimpleResponseHandler(
    std::shared_ptr<objc::VTRHttpSimpleResponseHandler> delegate)
    : _delegate(std::move(delegate)) {}

void HttpSimpleResponseHandler::onResponseReceived(IHttpResponse* response, const void* body, size_t size) {
    deliverResponse(
        "VTRHttpSimpleResponseHandler::onResponseReceived", *_delegate, response,
        [&](const auto& wrapped) { _delegate->onResponseReceived(wrapped, objc::dataOf(body, size)); });
}

void HttpSimpleResponseHandler::onFailure(types::IResult* result) {
    deliverFailure("VTRHttpSimpleResponseHandler::onFailure", *_delegate, result);
}

}  // namespace vantor::http
