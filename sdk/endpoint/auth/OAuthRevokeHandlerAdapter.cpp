/*
 * Relays the revoke flow's outcome to the host's handler. A received revoke goes through
 * tellOutcome, and a failure goes through failOnce to tellFailure, which reports it as a public
 * result via callHost.
 */
#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <memory>

#include "endpoint/sdk/api/types/FailureReport.h"

namespace endpoint::auth {

OAuthRevokeHandlerAdapter::OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler)
    : AcceptedOperation("revoke"), handler_(handler) {}

QDResult OAuthRevokeHandlerAdapter::onRevokeReceived() {
    return tellOutcome([this]() -> QDResult {
        handler_->onRevokeReceived();
        // The host's call returns nothing, so success is reported to the flow whatever the host
        // did.
        return QDError::eNoError;
    });
}

QDResult OAuthRevokeHandlerAdapter::onRevokeFailure(const QDResult& failure) {
    return failOnce(failure);
}

QDResult OAuthRevokeHandlerAdapter::tellFailure(const QDResult& failure) {
    return sdk::api::types::tellFailureReport(
        [this](vantor::types::IResult* report) { callHost([&] { handler_->onRevokeFailure(report); }); },
        failure);
}

}  // namespace endpoint::auth
