// The private HTTP sessions that vantor::http::createHttpSession made, each under a client session
// that owns it, held weakly so that a public session still decides when its own ends. The library's
// stop shuts those still alive down before it stops the network layer under them: a host may keep a
// public session past terminate, and its session must not outlive the schedulers and connections it
// runs on. Process-wide; any thread.
#pragma once

#include <cstdint>

#include "comm/http/IHttpSessionOpaque.h"

namespace endpoint::http {

class PrivateHttpSessions {
public:
    PrivateHttpSessions() = delete;

    // Remembers session (weakly) until shutdownAll, while the library's run run (see
    // sdk::api::RunNumber) goes on: true. False once that run has ended, when shutdownAll may have
    // passed already: the caller then shuts session down itself. A handle of another kind than the
    // session provider makes is not remembered.
    static bool add(const comm::http::IHttpSessionOpaquePtr& session, uint64_t run);
    // Has every remembered session that is still alive refuse work and send no queued request, then
    // shuts each down and forgets them all: no session sends a queued request while another is shut
    // down. Their requests in flight end with their failures, delivered before it returns.
    static void shutdownAll();
};

}  // namespace endpoint::http
