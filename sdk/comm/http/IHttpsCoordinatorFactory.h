// A request host's maker of exchanges over its one connected socket. Owned by the host; scheduler
// thread only.
#pragma once

#include "comm/http/IHttpsCoordinator.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::http {

class IHttpsCoordinatorFactory {
public:
    virtual ~IHttpsCoordinatorFactory() = default;

    // The connected socket that every later coordinator runs on; a coordinator kept for reuse goes.
    virtual void setSocket(const sockets::jscheduler::JSocketPtr& socket) = 0;
    // A coordinator for the prepared request to host, reporting to the two listeners (raw, they
    // outlive it); empty when it cannot be made. It may be the last one made, run again, when that
    // one was kept for reuse and nothing else holds it any more.
    virtual IHttpsCoordinatorPtr createCoordinator(sockets::jhttp::JHttpRequest& request,
                                                   const QDString& host,
                                                   sockets::jhttp::IHttpCoordListener* coordListener,
                                                   sockets::jhttp::IHttpBodyListener* bodyListener) = 0;
    // The last coordinator made completed its exchange, and the socket carries another: the next
    // createCoordinator may run it again instead of making a new one.
    virtual void keepLastForReuse() = 0;
};

}  // namespace comm::http
