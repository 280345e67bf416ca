// Test access to a QDEvent's state.
#pragma once

#include <cstdint>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutexLock.h"

// Reads a QDEvent's private fields for tests.
class QDEventTestPeer {
public:
    struct State {
        bool signalled;
        int32_t releaseCount;
        int32_t waiterCount;
    };

    // Takes the event's own lock, so the three fields form one snapshot.
    static State state(QDEvent& event) {
        QDMutexLock guard(event.lock_);
        return State{event.signalled_, event.releaseCount_, event.waiterCount_};
    }
};
