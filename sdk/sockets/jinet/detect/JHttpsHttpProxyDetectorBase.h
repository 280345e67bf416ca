// HTTPS detectors whose way goes through an HTTP proxy's CONNECT: they record the proxy's
// authentication challenge, and a proxy that asks for authentication still yields a candidate,
// unverified.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/detect/JLinearHttpsDetectorBase.h"

namespace sockets::jinet {

class JHttpsHttpProxyDetectorBase : public JLinearHttpsDetectorBase, public jhttp::IHttpResponseListener {
public:
    using JLinearHttpsDetectorBase::JLinearHttpsDetectorBase;

    // Records the response's authentication challenge in the extra.
    void handleResponse(const jhttp::JHttpResponse& response) override;

protected:
    // 4005: a candidate without the verified flag. Anything else: a failure.
    void succeedUnverifiedOnAuthError(const QDResult& result);
};

}  // namespace sockets::jinet
