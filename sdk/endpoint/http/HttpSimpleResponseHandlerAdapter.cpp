#include "endpoint/http/HttpSimpleResponseHandlerAdapter.h"

#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpResultDelivery.h"

namespace endpoint::http {

HttpSimpleResponseHandlerAdapter::HttpSimpleResponseHandlerAdapter(
    vantor::http::IHttpSimpleResponseHandler* handler)
    : handler_(handler) {}

QDResult HttpSimpleResponseHandlerAdapter::onExchangeSuccess(const comm::http::HttpResponse& response,
                                                             const QDMemBlock& body) {
    vantor::types::RefPtr<vantor::http::IHttpResponse> made;
    const vantor::RCode code = makeHttpResponse(response, made.ref());
    if (code != vantor::kRCodeSuccess) {
        deliverFailure(*handler_, code, kFailedToCreateResponse);
        return QDError::eNoError;
    }
    handler_->onResponseReceived(made.get(), body.getData(), body.getSize());
    return QDError::eNoError;
}

QDResult HttpSimpleResponseHandlerAdapter::handleFailure(const QDResult& failure) {
    failure.logInfo(
        "%s",
        "virtual QDResult endpoint::http::HttpSimpleResponseHandlerAdapter::handleFailure(const QDResult &)");
    deliverFailure(*handler_, failure);
    return QDError::eNoError;
}

}  // namespace endpoint::http
