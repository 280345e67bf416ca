// Test access to an HttpUriParseManager's lists. For test programs only.
#pragma once

#include <cstddef>

#include "comm/http/HttpUriParseManager.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

class HttpUriParseManagerTestPeer {
public:
    static size_t pendingCount(HttpUriParseManager& manager) {
        QDMutexLock lock(manager.mutex_);
        return manager.pending_.size();
    }
    static size_t activeCount(HttpUriParseManager& manager) {
        QDMutexLock lock(manager.mutex_);
        return manager.active_.size();
    }
};

}  // namespace comm::http
