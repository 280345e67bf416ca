// The plain-HTTP family of detectors: after the class's connect stages, the HTTP ping when the
// candidate is to be verified and no HTTP proxy sends the request itself. A proxy that asks for
// authentication still yields a candidate, unverified, with its challenge recorded.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/detect/JLinearDetectorBase.h"

namespace sockets::jinet {

class JLinearHttpDetectorBase : public JLinearDetectorBase, public jhttp::IHttpResponseListener {
public:
    using JLinearDetectorBase::JLinearDetectorBase;

    // 4005: a candidate without the verified flag; anything else: a failure.
    void onStagesFailed(QDResult result) override;
    // Records the response's authentication challenge in the extra.
    void handleResponse(const jhttp::JHttpResponse& response) override;

protected:
    void buildPlan(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
