// The library's stop tells the operations it found on a thread of its own, named as the sessions'
// notification workers are, since the public headers promise every outcome on a notification thread
// and the sessions' own workers have ended by then. The stop waits for it, but only so long: a host
// handler that waits for the thread inside terminate (a main thread the handler hands its work to, a
// second terminate) would otherwise hang the stop for good. Made by notify; any thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "endpoint/sdk/api/AcceptedOperation.h"
#include "qdrt/threads/QDThread.h"

namespace endpoint::sdk::api {

class StopNotifier : public QDThread {
public:
    using Operations = std::vector<std::shared_ptr<AcceptedOperation>>;

    // How long the stop waits for the hosts to have heard it.
    static constexpr uint32_t kPatienceMs = 5000;

    // Stops each of stopped on a new notification thread, in their order, and returns once all of them
    // have, with nothing of them kept; after patienceMs it returns anyway (logged as an error), and the
    // thread goes on, ends and goes on its own, the process joining it at its exit. Without a thread
    // the operations are stopped on the calling one.
    static void notify(Operations stopped, uint32_t patienceMs);

    QDResult run() override;
    void onThreadExit() override;

private:
    explicit StopNotifier(Operations stopped);

    Operations stopped_;  // let go of by run
    std::mutex mutex_;
    bool exited_ = false;     // onThreadExit has begun; guarded by mutex_
    bool leftAlone_ = false;  // the stop returned without it, so it deletes itself; guarded by mutex_
};

}  // namespace endpoint::sdk::api
