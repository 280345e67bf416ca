#include "vantor/http/HttpStreamResponseHandler.h"

#include <utility>

#include "vantor/http/DelegateDelivery.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::http {

HttpStreamResponseHandler::HttpStreamResponseHandler(
    std::shared_ptr<objc::VTRHttpStreamResponseHandler> delegate)
    : _delegate(std::move(delegate)) {}

void HttpStreamResponseHandler::onResponseHeadersReceived(IHttpResponse* response) {
    if (_failed) {
        return;
    }
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverResponse(
        "VTRHttpStreamResponseHandler::onResponseHeadersReceived", *delegate, response,
        [&](const auto& wrapped) { delegate->onResponseHeadersReceived(wrapped); }, &_failed);
}

void HttpStreamResponseHandler::onResponseBodyDataChunkReceived(const void* data, size_t size) {
    if (_failed) {
        return;
    }
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    endpoint::sdk::api::guardVoidCall("VTRHttpStreamResponseHandler::onResponseBodyDataChunkReceived", [&] {
        delegate->onResponseBodyDataChunkReceived(objc::dataOf(data, size));
    });
}

void HttpStreamResponseHandler::onResponseReceived(IHttpResponse* response) {
    if (_failed) {
        return;
    }
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverResponse(
        "VTRHttpStreamResponseHandler::onResponseReceived", *delegate, response,
        [&](const auto& wrapped) { delegate->onResponseReceived(wrapped); }, &_failed);
}

void HttpStreamResponseHandler::onNoDataResponseReceived(IHttpResponse* response, const void* body,
                                                         size_t size) {
    if (_failed) {
        return;
    }
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverResponse(
        "VTRHttpStreamResponseHandler::onNoDataResponseReceived", *delegate, response,
        [&](const auto& wrapped) { delegate->onNoDataResponseReceived(wrapped, objc::dataOf(body, size)); },
        &_failed);
}

void HttpStreamResponseHandler::onFailure(types::IResult* result) {
    if (_failed) {
        return;
    }
    // The last callback may end the request, and with it this wrapper, before it returns.
    const auto delegate = _delegate;
    deliverFailure("VTRHttpStreamResponseHandler::onFailure", *delegate, result);
}

}  // namespace vantor::http
