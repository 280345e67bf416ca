// JEDI detectors whose way goes through an HTTP proxy's CONNECT: they record the proxy's
// authentication challenge, and a proxy that asks for authentication still yields a candidate.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/detect/JLinearJediDetectorBase.h"

namespace sockets::jinet {

class JJediHttpProxyDetectorBase : public JLinearJediDetectorBase, public jhttp::IHttpResponseListener {
public:
    using JLinearJediDetectorBase::JLinearJediDetectorBase;

    // Records the response's authentication challenge in the extra.
    void handleResponse(const jhttp::JHttpResponse& response) override;

protected:
    // 4005: a candidate. Anything else: a failure.
    void succeedOnAuthError(const QDResult& result);
};

}  // namespace sockets::jinet
