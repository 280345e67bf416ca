/*
 * Turns the host's answer to a credentials request into calls on the password flow's consumer.
 * Each entry point runs inside guardVoidCall, converts or maps what the host passed, and hands the
 * credentials or a failure on. A refusal by the flow's consumer only gets a debug line.
 */
#include "endpoint/auth/CredentialsConsumerAdapter.h"

#include "endpoint/auth/HostFailureCode.h"
#include "endpoint/sdk/api/BoundaryGuard.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::auth {

namespace {

// The flow reports its own outcome; a consumer that refuses the answer is only worth a debug line.
void logRefusal(const QDResult& passed, const char* operation) {
    if (passed._isQDResultError()) {
        passed.logDebug("%s", operation);
    }
}

}  // namespace

void CredentialsConsumerAdapter::acceptCredentials(const char* userName, const char* password) {
    constexpr char kOperation[] = "endpoint::auth::CredentialsConsumerAdapter::acceptCredentials";
    sdk::api::guardVoidCall(kOperation, [&] {
        QDString user;
        QDString secret;
        secret.setSecure(true);
        // The password is assigned only if the user name converted, so the first conversion
        // failure's code is the one the flow hears; a null text gives eNullPointer.
        QDResult converted = user.assign(userName);
        if (!converted._isQDResultError()) {
            converted = secret.assign(password);
        }
        if (converted._isQDResultError()) {
            QDResult failure = QD_ERROR_OCCURRED(converted.getCode());
            failure.appendText("Failed to convert credentials from UTF-8 encoding");
            logRefusal(consumer_->credentialsNotAvailable(failure), kOperation);
            return;
        }
        logRefusal(consumer_->acceptCredentials(user, secret), kOperation);
    });
}

void CredentialsConsumerAdapter::credentialsNotAvailable(vantor::RCode code) {
    constexpr char kOperation[] = "endpoint::auth::CredentialsConsumerAdapter::credentialsNotAvailable";
    sdk::api::guardVoidCall(kOperation, [&] {
        // hostFailureCode turns a host code that is no failure into eSomeError, so the flow never
        // hears a success code as its failure.
        const QDResult failure(hostFailureCode(code), "Credentials not available", QD_LOCATION);
        logRefusal(consumer_->credentialsNotAvailable(failure), kOperation);
    });
}

}  // namespace endpoint::auth
