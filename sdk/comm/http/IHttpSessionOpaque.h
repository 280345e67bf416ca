// The caller's handle of one HTTP session: its settings, its cookies and its end. The session's
// own work runs on its scheduler thread; these operations may be called from any thread. Held by
// shared pointer by its callers.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class CHttpSessionOpaqueRpcBase : public QDObjectId<void> {};

class IHttpSessionOpaque : public CHttpSessionOpaqueRpcBase {
public:
    // How long an unused server agent is kept, in seconds; 2035 after shutdown.
    virtual QDResult setServerIdleTimeout(uint32_t seconds) = 0;
    // The current idle time-out in seconds (300 by default); 2035 after shutdown.
    virtual QDResult getServerIdleTimeout(uint32_t& seconds) = 0;
    // Lets the provider throttle the session's connections; the three values go to it unchanged.
    // 2035 after shutdown.
    virtual QDResult setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& provider,
                                          uint32_t commonParam, uint32_t receiveParam,
                                          uint32_t sendParam) = 0;
    // Appends the name=value pairs of the jar's cookies that apply to host and path to cookies;
    // 2007 when the session has no jar, 2035 after shutdown.
    virtual QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                                QDString& cookies) = 0;
    // Stops the session; always 2000, also when repeated.
    virtual QDResult shutdown() = 0;
};

using IHttpSessionOpaquePtr = std::shared_ptr<IHttpSessionOpaque>;

}  // namespace comm::http
