#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"

#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpResultDelivery.h"

#include <utility>

namespace endpoint::http {

HttpStreamResponseHandlerAdapter::HttpStreamResponseHandlerAdapter(
    vantor::http::IHttpStreamResponseHandler* handler)
    : handler_(handler) {}

QDResult HttpStreamResponseHandlerAdapter::onResponseHeaders(const comm::http::HttpResponse& response) {
    if (makeCurrent(response)) {
        handler_->onResponseHeadersReceived(current_.get());
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadRefused(const comm::http::HttpResponse& response,
                                                             const QDMemBlock& body) {
    if (makeCurrent(response)) {
        handler_->onNoDataResponseReceived(current_.get(), body.getData(), body.getSize());
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onBodyChunk(const QDMemBlock& chunk) {
    handler_->onResponseBodyDataChunkReceived(chunk.getData(), chunk.getSize());
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadSuccess() {
    handler_->onResponseReceived(current_.get());
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::handleFailure(const QDResult& failure) {
    failure.logInfo(
        "%s",
        "virtual QDResult endpoint::http::HttpStreamResponseHandlerAdapter::handleFailure(const QDResult &)");
    deliverFailure(*handler_, failure);
    return QDError::eNoError;
}

bool HttpStreamResponseHandlerAdapter::makeCurrent(const comm::http::HttpResponse& value) {
    vantor::types::RefPtr<vantor::http::IHttpResponse> made;
    const vantor::RCode code = makeHttpResponse(value, made.ref());
    if (code != vantor::kRCodeSuccess) {
        deliverFailure(*handler_, code, kFailedToCreateResponse);
        return false;
    }
    current_ = std::move(made);
    return true;
}

}  // namespace endpoint::http
