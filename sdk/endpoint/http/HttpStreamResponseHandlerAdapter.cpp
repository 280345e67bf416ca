#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"

#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpResultDelivery.h"
#include "qdrt/core/QDResultMacros.h"

#include <utility>

namespace endpoint::http {

HttpStreamResponseHandlerAdapter::HttpStreamResponseHandlerAdapter(
    vantor::http::IHttpStreamResponseHandler* handler)
    : AcceptedOperation("request"), handler_(handler) {}

QDResult HttpStreamResponseHandlerAdapter::onResponseHeaders(const comm::http::HttpResponse& response) {
    if (failed_) {
        return QDError::eNoError;
    }
    // A failure here is the host's last word, but the request runs on to its end, which lets go of
    // what was kept for it.
    const vantor::RCode code = makeCurrent(response);
    if (code == vantor::kRCodeSuccess) {
        callHost([this] { handler_->onResponseHeadersReceived(current_.get()); });
    } else {
        fail(code, kFailedToCreateResponse);
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadRefused(const comm::http::HttpResponse& response,
                                                             const QDMemBlock& body) {
    return tellOutcome([&]() -> QDResult {
        if (failed_) {
            return QDError::eNoError;
        }
        const vantor::RCode code = makeCurrent(response);
        if (code != vantor::kRCodeSuccess) {
            fail(code, kFailedToCreateResponse);
        } else {
            handler_->onNoDataResponseReceived(current_.get(), body.getData(), body.getSize());
        }
        return QDError::eNoError;
    });
}

QDResult HttpStreamResponseHandlerAdapter::onBodyChunk(const QDMemBlock& chunk) {
    if (failed_) {
        // The rest of the body has nobody to go to.
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    if (!callHost([&] { handler_->onResponseBodyDataChunkReceived(chunk.getData(), chunk.getSize()); })) {
        // The library has stopped: the rest of the body has nobody to go to either.
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::onDownloadSuccess() {
    return tellOutcome([this]() -> QDResult {
        if (!failed_) {
            handler_->onResponseReceived(current_.get());
        }
        return QDError::eNoError;
    });
}

QDResult HttpStreamResponseHandlerAdapter::handleFailure(const QDResult& failure) {
    static_cast<void>(failOnce(failure));
    return QDError::eNoError;
}

QDResult HttpStreamResponseHandlerAdapter::tellFailure(const QDResult& failure) {
    if (failed_) {
        return QDError::eNoError;
    }
    failure.logInfo(
        "%s",
        "virtual QDResult endpoint::http::HttpStreamResponseHandlerAdapter::handleFailure(const QDResult &)");
    fail(failure);
    return QDError::eNoError;
}

vantor::RCode HttpStreamResponseHandlerAdapter::makeCurrent(const comm::http::HttpResponse& value) {
    vantor::types::RefPtr<vantor::http::IHttpResponse> made;
    const vantor::RCode code = makeHttpResponse(value, made.ref());
    if (code == vantor::kRCodeSuccess) {
        current_ = std::move(made);
    }
    return code;
}

template <class... Args>
void HttpStreamResponseHandlerAdapter::fail(const Args&... args) {
    // Set first: the failure may be the handler's last callback, after which the host may free it.
    failed_ = true;
    deliverFailure(door(), *handler_, args...);
}

}  // namespace endpoint::http
