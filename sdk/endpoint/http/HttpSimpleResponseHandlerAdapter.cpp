/*
 * Adapts the session layer's exchange callbacks to the public simple response handler. A success
 * becomes a public response, handed over together with the body. Any failure is delivered once,
 * through the accepted operation's failOnce and tellFailure.
 */
#include "endpoint/http/HttpSimpleResponseHandlerAdapter.h"

#include <utility>

#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpResultDelivery.h"

namespace endpoint::http {

HttpSimpleResponseHandlerAdapter::HttpSimpleResponseHandlerAdapter(
    vantor::http::IHttpSimpleResponseHandler* handler)
    : AcceptedOperation("request"), handler_(handler) {}

// owned_ is declared before handler_, so it is already set when handler_ takes its raw pointer.
// Swapping the two declarations would leave handler_ null.
HttpSimpleResponseHandlerAdapter::HttpSimpleResponseHandlerAdapter(
    std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> handler)
    : AcceptedOperation("request"), owned_(std::move(handler)), handler_(owned_.get()) {}

QDResult HttpSimpleResponseHandlerAdapter::onExchangeSuccess(const comm::http::HttpResponse& response,
                                                             const QDMemBlock& body) {
    return tellOutcome([&]() -> QDResult {
        vantor::types::RefPtr<vantor::http::IHttpResponse> made;
        const vantor::RCode code = makeHttpResponse(response, made.ref());
        if (code != vantor::kRCodeSuccess) {
            deliverFailure(door(), *handler_, code, kFailedToCreateResponse);
        } else {
            // made is released when the lambda returns, so the handler keeps the response only if
            // it retains it.
            handler_->onResponseReceived(made.get(), body.getData(), body.getSize());
        }
        return QDError::eNoError;
    });
}

QDResult HttpSimpleResponseHandlerAdapter::handleFailure(const QDResult& failure) {
    static_cast<void>(failOnce(failure));
    return QDError::eNoError;
}

QDResult HttpSimpleResponseHandlerAdapter::tellFailure(const QDResult& failure) {
    failure.logInfo(
        "%s",
        "virtual QDResult endpoint::http::HttpSimpleResponseHandlerAdapter::handleFailure(const QDResult &)");
    deliverFailure(door(), *handler_, failure);
    return QDError::eNoError;
}

}  // namespace endpoint::http
