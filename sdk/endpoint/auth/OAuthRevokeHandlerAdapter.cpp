#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <memory>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/types/FailureReport.h"

namespace endpoint::auth {

OAuthRevokeHandlerAdapter::OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler)
    : AcceptedOperation("revoke"), handler_(handler) {}

QDResult OAuthRevokeHandlerAdapter::onRevokeReceived() {
    // Let go after the callback: the revoke ends with it.
    std::shared_ptr<void> ended;
    if (takeOutcome(ended)) {
        sdk::api::HostCalls::run([this] { handler_->onRevokeReceived(); });
    }
    return QDError::eNoError;
}

QDResult OAuthRevokeHandlerAdapter::onRevokeFailure(const QDResult& failure) {
    return failOnce(failure);
}

QDResult OAuthRevokeHandlerAdapter::tellFailure(const QDResult& failure) {
    return sdk::api::types::tellFailureReport(
        [this](vantor::types::IResult* report) {
            sdk::api::HostCalls::run([&] { handler_->onRevokeFailure(report); });
        },
        failure);
}

}  // namespace endpoint::auth
