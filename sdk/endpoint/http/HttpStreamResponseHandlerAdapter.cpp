#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"

#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpResultDelivery.h"
#include "qdrt/core/QDResultMacros.h"

#include <utility>

namespace endpoint::http {

HttpStreamResponseHandlerAdapter::HttpStreamResponseHandlerAdapter(
    vantor::http::IHttpStreamResponseHandler* handler, std::shared_ptr<HttpOperationKeeper> keeper)
    : handler_(handler), keeper_(std::move(keeper)) {}

QDResult HttpStreamResponseHandlerAdapter::onResponseHeaders(const comm::http::HttpResponse& response) {
    if (!failed_ && makeCurrent(response)) {
        handler_->onResponseHeadersReceived(current_.get());
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadRefused(const comm::http::HttpResponse& response,
                                                             const QDMemBlock& body) {
    // Let go after the callback: the request ends with it.
    const std::shared_ptr<void> ended = keeper_->end();
    if (!failed_ && makeCurrent(response)) {
        handler_->onNoDataResponseReceived(current_.get(), body.getData(), body.getSize());
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onBodyChunk(const QDMemBlock& chunk) {
    if (failed_) {
        // The rest of the body has nobody to go to.
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    handler_->onResponseBodyDataChunkReceived(chunk.getData(), chunk.getSize());
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadSuccess() {
    const std::shared_ptr<void> ended = keeper_->end();
    if (!failed_) {
        handler_->onResponseReceived(current_.get());
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::handleFailure(const QDResult& failure) {
    const std::shared_ptr<void> ended = keeper_->end();
    if (!failed_) {
        failure.logInfo(
            "%s",
            "virtual QDResult endpoint::http::HttpStreamResponseHandlerAdapter::handleFailure(const "
            "QDResult &)");
        fail(failure);
    }
    return QDError::eNoError;
}

bool HttpStreamResponseHandlerAdapter::makeCurrent(const comm::http::HttpResponse& value) {
    vantor::types::RefPtr<vantor::http::IHttpResponse> made;
    const vantor::RCode code = makeHttpResponse(value, made.ref());
    if (code != vantor::kRCodeSuccess) {
        fail(code, kFailedToCreateResponse);
        return false;
    }
    current_ = std::move(made);
    return true;
}

template <class... Args>
void HttpStreamResponseHandlerAdapter::fail(const Args&... args) {
    // Set first: the failure may be the handler's last callback, after which the host may free it.
    failed_ = true;
    deliverFailure(*handler_, args...);
}

}  // namespace endpoint::http
