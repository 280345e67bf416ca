// Runs a QDTask on a worker pool on behalf of a scheduler: the scheduler wraps every task it hands
// to one of its pools in a fresh adapter, so the pool's done event and stored result are the
// adapter's. Holds the wrapped task by shared pointer.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"

class QDThread;

namespace sockets::jscheduler {

class QDTaskAdapter : public QDTask {
public:
    // Named "QDTaskAdapter", identifier 0; task must not be null.
    explicit QDTaskAdapter(QDTaskPtr task);

    // The wrapped task's run on the same thread; its result unchanged.
    QDResult run(QDThread* thread) override;

private:
    QDTaskPtr task_;  // never null
};

}  // namespace sockets::jscheduler
