// A host's report to its host manager, each naming the host. Held weakly by the host. Scheduler
// thread only.
#pragma once

#include "comm/http/IHttpsManagedHost.h"

namespace comm::http {

class IHttpsManagedHostListener {
public:
    virtual ~IHttpsManagedHostListener() = default;

    // The connection is open.
    virtual void onHostConnected(const IHttpsManagedHostPtr& host) = 0;
    // Opening the connection failed, also when it could not even be started.
    virtual void onHostConnectFailed(const IHttpsManagedHostPtr& host) = 0;
    // The connection ended after a request and cannot be reused.
    virtual void onHostClosing(const IHttpsManagedHostPtr& host) = 0;
    // The running request failed and the connection is given up.
    virtual void onRequestAborted(const IHttpsManagedHostPtr& host) = 0;
    // An idle connection was closed: its keep-alive time ran out or its socket became readable.
    virtual void onHostIdleClosed(const IHttpsManagedHostPtr& host) = 0;
    // The running request finished and the connection can be reused.
    virtual void onRequestDone(const IHttpsManagedHostPtr& host) = 0;
};

}  // namespace comm::http
