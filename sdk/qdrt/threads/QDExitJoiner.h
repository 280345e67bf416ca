// Threads that end on their own, with nobody left to join them: a pool's worker on which the pool
// was released, or a reaper left to destroy its own registry. The process joins them as it exits,
// before the statics made before the first of them are destroyed, so that none still runs while what
// it uses goes; whenever another is added, those that have ended by then are joined at once, so that
// they do not pile up in a long-running process. Joining waits without limit, except for a thread that
// is inside a call through a QDCallGate (a listener's or a host's code) as the process exits: that one
// is left to end with the process, since its callee may wait for the exiting thread.
#pragma once

#include <pthread.h>

class QDExitJoiner {
public:
    QDExitJoiner() = delete;

    // Takes over the joinable thread behind handle (often the calling thread itself): nothing else
    // may join or detach it afterwards.
    static void adopt(pthread_t handle);
};
