// The client sessions that vantor::http::createHttpSession made, each owning a private HTTP session
// on the network layer, held weakly so that a public session still decides when its own ends. The
// library's stop shuts those still alive down before it stops the network layer under them: a host
// may keep a public session past terminate, and its session must not outlive the schedulers and
// connections it runs on. Process-wide; any thread.
#pragma once

#include "comm/httpclient/IHttpClientSession.h"

namespace endpoint::http {

class PrivateHttpSessions {
public:
    PrivateHttpSessions() = delete;

    // Remembers session (weakly) until shutdownAll.
    static void add(const comm::httpclient::IHttpClientSessionPtr& session);
    // Shuts every remembered session that is still alive down and forgets them all. Its requests in
    // flight end with their failures, delivered before it returns.
    static void shutdownAll();
};

}  // namespace endpoint::http
