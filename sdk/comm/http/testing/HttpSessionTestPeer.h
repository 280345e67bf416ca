// Test access to an HttpSession: the scheduler it runs on. For test programs only; any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpSession.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

class HttpSessionTestPeer {
public:
    // The registry's identifier of the session's scheduler; 0 when there is none.
    static int32_t schedulerId(HttpSession& session) {
        QDMutexLock guard(session.mutex_);
        return session.schedulerId_;
    }
};

}  // namespace comm::http
