// The library's stop tells the operations it found on a thread of its own, named as the sessions'
// notification workers are, since the public headers promise every outcome on a notification thread
// and the sessions' own workers have ended by then. The stop waits for it without a time limit, as any
// call waits whose callbacks run before it returns: a host handler that takes a while holds the stop
// that long, and one that waits for the thread inside terminate waits for ever, as any self-wait in a
// synchronous callback does. A handler that calls terminate itself does not wait (RuntimeTurn). Made
// by notify; any thread.
#pragma once

#include <memory>
#include <vector>

#include "endpoint/sdk/api/AcceptedOperation.h"
#include "qdrt/threads/QDThread.h"

namespace endpoint::sdk::api {

class StopNotifier : public QDThread {
public:
    using Operations = std::vector<std::shared_ptr<AcceptedOperation>>;

    // Stops each of stopped on a new notification thread, in their order, and returns once all of them
    // have, with nothing of them kept. Without a thread the operations are stopped on the calling one.
    static void notify(Operations stopped);

    QDResult run() override;

private:
    explicit StopNotifier(Operations stopped);

    Operations stopped_;  // let go of by run
};

}  // namespace endpoint::sdk::api
