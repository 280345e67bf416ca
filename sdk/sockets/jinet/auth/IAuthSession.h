// One authentication exchange with a proxy, run by the HTTP authentication coordinator on its
// scheduler thread: start yields the first header value, every further challenge of the proxy the
// next one, each through the listener. Made by an IAuthFactory; lives for one coordinator run.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthListener.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jhttp {
class JHttpRequest;
}

namespace sockets::jinet {

class IAuthSession {
public:
    virtual ~IAuthSession() = default;

    // Takes the proxy's identifier and the challenge that chose the scheme: 2000, or 2025 "%s auth
    // not supported" when the challenge is of another scheme.
    virtual QDResult init(const QDString& proxyId, const QDString& challenge) = 0;
    // Raw, not owned; it must outlive the session's calls.
    virtual void setListener(IAuthListener* listener) = 0;
    // Takes the cached credentials and reports the first header value, or the failure, before
    // returning. Only the scheduler is kept; timeoutMs and request are not used.
    virtual void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                       jhttp::JHttpRequest* request) = 0;
    // The proxy's next challenge value: the answer is reported before returning.
    virtual void handleChallenge(const QDString& value) = 0;
    // Withdraws a credentials request still waiting; nothing is reported.
    virtual void cancel() = 0;
};

using IAuthSessionPtr = std::shared_ptr<IAuthSession>;

}  // namespace sockets::jinet
