#include "vantor/http/HttpStreamResponseHandler.h"

#include <utility>

#include "vantor/http/DelegateDelivery.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::http {

HttpStreamResponseHandler::HttpStreamResponseHandler(
    std::shared_ptr<objc::VTRHttpStreamResponseHandler> delegate)
    : _delegate(std::move(delegate)) {}

void HttpStreamResponseHandler::onResponseHeadersReceived(IHttpResponse* response) {
    deliverResponse("VTRHttpStreamResponseHandler::onResponseHeadersReceived", *_delegate, response,
                    [&](const auto& wrapped) { _delegate->onResponseHeadersReceived(wrapped); });
}

void HttpStreamResponseHandler::onResponseBodyDataChunkReceived(const void* data, size_t size) {
    endpoint::sdk::api::guardVoidCall("VTRHttpStreamResponseHandler::onResponseBodyDataChunkReceived", [&] {
        _delegate->onResponseBodyDataChunkReceived(objc::dataOf(data, size));
    });
}

void HttpStreamResponseHandler::onResponseReceived(IHttpResponse* response) {
    deliverResponse("VTRHttpStreamResponseHandler::onResponseReceived", *_delegate, response,
                    [&](const auto& wrapped) { _delegate->onResponseReceived(wrapped); });
}

void HttpStreamResponseHandler::onNoDataResponseReceived(IHttpResponse* response, const void* body,
                                                         size_t size) {
    deliverResponse(
        "VTRHttpStreamResponseHandler::onNoDataResponseReceived", *_delegate, response,
        [&](const auto& wrapped) { _delegate->onNoDataResponseReceived(wrapped, objc::dataOf(body, size)); });
}

void HttpStreamResponseHandler::onFailure(types::IResult* result) {
    deliverFailure("VTRHttpStreamResponseHandler::onFailure", *_delegate, result);
}

}  // namespace vantor::http
