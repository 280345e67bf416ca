// Test access to a QDSync's registered waiters.
#pragma once

#include <cstddef>

#include "qdrt/threads/QDPosixLock.h"
#include "qdrt/threads/QDSync.h"

class QDSyncTestPeer {
public:
    static size_t waiterCount(QDSync& object) {
        QDPosixLock guard(&object.waiterListLock_);
        return object.waiters_.size();
    }
};
