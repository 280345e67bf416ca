/*
 * Passes a host browser's events to the code-grant flow. Each navigation address is copied into a
 * secure string and checked by the flow, and a host's failure code is turned into an internal
 * failure. Both run inside guardCall or guardVoidCall under a logged operation name. An error from
 * the flow reaches the host only as 2014 or as a debug log.
 */
#include "endpoint/auth/OAuthCodeGrantConsumerAdapter.h"

#include "endpoint/auth/HostFailureCode.h"
#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::auth {

namespace {

using sdk::api::types::mapToRCode;

// The operation's name as its failures are logged.
constexpr char kInspectNavigation[] =
    "virtual vantor::RCode endpoint::auth::OAuthCodeGrantConsumerAdapter::inspectNavigation(const char *)";

}  // namespace

vantor::RCode OAuthCodeGrantConsumerAdapter::inspectNavigation(const char* uri) {
    return sdk::api::guardCall(kInspectNavigation, [&] {
        // The redirect address carries the authorisation code: the copy is wiped when it goes.
        QDString address;
        address.setSecure(true);
        bool continueNavigation = false;
        // A null uri makes assign fail, so the flow is never asked and the browser is stopped; the
        // test shows this failure logged.
        QDResult inspected = address.assign(uri);
        if (!inspected._isQDResultError()) {
            inspected = consumer_->inspectNavigation(address, continueNavigation);
        }
        if (inspected._isQDResultError()) {
            QD_ERROR_RETURNED(inspected).logDebug("%s", kInspectNavigation);
            return mapToRCode(QDError::eEnd);
        }
        // continueNavigation stays false unless the flow sets it, so the redirect address stops
        // the browser with 2014.
        return mapToRCode(continueNavigation ? QDError::eNoError : QDError::eEnd);
    });
}

void OAuthCodeGrantConsumerAdapter::grantAcquisitionFailure(vantor::RCode code) {
    sdk::api::guardVoidCall("endpoint::auth::OAuthCodeGrantConsumerAdapter::grantAcquisitionFailure", [&] {
        const QDResult failure(hostFailureCode(code), "Code Grant Failure", QD_LOCATION);
        const QDResult passed = consumer_->grantAcquisitionFailure(failure);
        if (passed._isQDResultError()) {
            QD_ERROR_RETURNED(passed).logDebug("%s", "Code grant failure not taken");
        }
    });
}

}  // namespace endpoint::auth
