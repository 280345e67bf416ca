/*
 * Turns the OAuth layer's token outcome into calls on the host's consumer. An accepted token is
 * wrapped in a new public agent and handed over inside tellOutcome. A failure goes through
 * failOnce to tellFailure, which builds the public report and calls the host through callHost.
 */
#include "endpoint/auth/HttpTokenConsumerAdapter.h"

#include <vantor/types/RefPtr.h>

#include <memory>

#include "endpoint/auth/HttpTokenAgentAdapter.h"
#include "endpoint/sdk/api/types/FailureReport.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

QDResult HttpTokenConsumerAdapter::acceptToken(const comm::http::auth::IHttpAuthTokenAgentPtr& agent) {
    return tellOutcome([&]() -> QDResult {
        vantor::types::RefPtr<vantor::auth::IHttpTokenAgent> publicAgent;
        // The public agent is held by this RefPtr only for the call, so a host that keeps the
        // agent must retain it itself.
        publicAgent.ref() = sdk::api::types::makeRetained<HttpTokenAgentAdapter>(agent);
        if (!publicAgent) {
            return QD_ERROR_OCCURRED(QDError::eNoMemory);
        }
        consumer_->acceptTokenAgent(publicAgent.get());
        return QDError::eNoError;
    });
}

QDResult HttpTokenConsumerAdapter::tokenFailure(const QDResult& failure) {
    return failOnce(failure);
}

QDResult HttpTokenConsumerAdapter::tellFailure(const QDResult& failure) {
    return sdk::api::types::tellFailureReport(
        [this](vantor::types::IResult* report) { callHost([&] { consumer_->authorizationFailed(report); }); },
        failure);
}

}  // namespace endpoint::auth
