// A hold of the runtime lock "OvoAuthSDKRuntimeLock" (recursive) for a start or a stop, for a scope.
// A thread inside a call into the host (HostCalls) never waits for a stop under way on another thread:
// that stop waits for the host's calls, this one among them, so the hold is refused at once and the
// caller answers without it. Every other thread waits for the lock as for any mutex: a stop under way
// ends without waiting for it. Lock and unlock failures are logged as warnings (RuntimeLockHold). The
// lock is made on first use and never destroyed; any thread.
#pragma once

#include "qdrt/threads/QDMutex.h"

namespace endpoint::sdk::api {

class RuntimeTurn {
public:
    RuntimeTurn();
    ~RuntimeTurn();
    RuntimeTurn(const RuntimeTurn&) = delete;
    RuntimeTurn& operator=(const RuntimeTurn&) = delete;

    // False when refused: the caller is inside a host's call while another thread stops the library.
    bool held() const { return held_; }
    // The holder stops the library from now until this hold ends; held() must be true.
    void markStop();

private:
    bool held_ = false;
    bool marksStop_ = false;  // this hold set the stop under way
};

}  // namespace endpoint::sdk::api
