// The caller's handle of one HttpSession: the settings, cookies and end of IHttpSessionOpaque,
// forwarded to the session, whose end comes with the last handle. Held by shared pointer by its
// callers (the session provider's shared handle among them); holds the session by shared pointer.
// Any thread; the last handle must not be released where the session cannot be waited for, which
// the session itself sees to (HttpSession::shutdown).
#pragma once

#include <cstdint>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "comm/http/HttpSession.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class HttpSessionExternal : public IHttpSessionOpaque {
public:
    // session must not be null.
    explicit HttpSessionExternal(HttpSessionPtr session);
    // Shuts the session down: a session ends with its last handle.
    ~HttpSessionExternal() override;

    // Each forwards to the session; its failure passes up.
    QDResult setServerIdleTimeout(uint32_t seconds) override;
    QDResult getServerIdleTimeout(uint32_t& seconds) override;
    QDResult setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& provider, uint32_t commonParam,
                                  uint32_t receiveParam, uint32_t sendParam) override;
    QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                        QDString& cookies) override;
    // Shuts the session down; 2000, also when repeated.
    QDResult shutdown() override;

    // The session behind the handle, for the session provider and the I/O provider factories.
    const HttpSessionPtr& getSession() const { return session_; }

private:
    const HttpSessionPtr session_;  // never null; shared with its providers and tasks
};

}  // namespace comm::http
