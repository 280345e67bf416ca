// Test access to an HttpSession: the scheduler it runs on and the end of its own, its response body
// limit and the users of its server agents. For test programs
// only; any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpSession.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

class HttpSessionTestPeer {
public:
    // The registry's identifier of the session's scheduler; 0 when there is none.
    static int32_t schedulerId(HttpSession& session) {
        QDMutexLock guard(session.mutex_);
        return session.schedulerId_;
    }
    // The users of the agent of servers; -1 when the session keeps none for them.
    static int64_t agentUsers(HttpSession& session, const io::ffo::CFFOAddressSet& servers) {
        QDMutexLock guard(session.mutex_);
        const auto found = session.agentManager_.agents_.find(servers);
        return found == session.agentManager_.agents_.end() ? int64_t{-1} : int64_t{found->second.useCount};
    }
    static void setResponseBodyLimit(HttpSession& session, uint64_t bytes) {
        QDMutexLock guard(session.mutex_);
        session.responseBodyLimit_ = bytes;
    }
    // Waits until the end task of the session's own scheduler has gone, which a shutdown on the
    // scheduler thread or a notify worker does not wait for: true once it has; false when the
    // session's shutdown handed none over or it did not go within the bound (60 s, a safety net).
    static bool waitForSchedulerEnd(HttpSession& session) {
        std::shared_ptr<QDEvent> gone;
        {
            QDMutexLock guard(session.mutex_);
            gone = session.schedulerGone_;
        }
        return gone != nullptr && !gone->wait(60000)._isQDResultError();
    }
};

}  // namespace comm::http
