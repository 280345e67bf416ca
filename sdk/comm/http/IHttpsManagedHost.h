// One connection as the host manager sees it: it connects, runs one request at a time and waits
// idle in between. Held by shared pointer by the manager's lists; it reports back through
// IHttpsManagedHostListener. Scheduler thread only.
#pragma once

#include <memory>

#include "comm/http/IHttpRequest.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"

namespace comm::http {

class IHttpsManagedHost {
public:
    virtual ~IHttpsManagedHost() = default;

    // Starts opening the connection through provider; the outcome comes back as onHostConnected or
    // onHostConnectFailed.
    virtual void connect(const sockets::jinet::IHttpsSocketProviderPtr& provider) = 0;
    // Abandons a connection attempt that is still running.
    virtual void cancelConnect() = 0;
    // Makes request current and starts it on this connection.
    virtual void assignRequest(const IHttpRequestPtr& request) = 0;
    // The current request; empty when none.
    virtual IHttpRequestPtr getRequest() = 0;
    // Unless the host is closed, aborts the current request.
    virtual void abortRequest() = 0;
    // The connection waits for its next request (its keep-alive watch starts). A host whose watch
    // cannot start keeps no connection: it reports onHostIdleClosed from within the call.
    virtual void startIdle() = 0;
    // The connection is about to get a request (its keep-alive watch stops).
    virtual void stopIdle() = 0;
    // Whether the idle connection holds anything the server sent after its last answer (bytes, its
    // end or a reset), or is gone: it must then carry no request. Asked before it is handed one, since
    // the keep-alive watch hears only what arrived by the scheduler's last look, and nothing while the
    // input throttle is closed.
    virtual bool heardWhileIdle() = 0;
    // Closes the connection for good and detaches the current request.
    virtual void close() = 0;
};

using IHttpsManagedHostPtr = std::shared_ptr<IHttpsManagedHost>;

}  // namespace comm::http
