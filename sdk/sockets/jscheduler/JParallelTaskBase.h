// The base of a parallel director's tasks: it holds its director weakly (set when the task is
// added) and reports to it how the task ended. The derived task supplies start and cancel. The
// director may hold the last reference to a task: a task reports its end as the last thing it does.
// Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IParallelTask.h"

namespace sockets::jscheduler {

class JParallelDirector;

class JParallelTaskBase : public IParallelTask {
public:
    // This task's result decides the run: the director cancels the others and reports true.
    // Nothing when the director is gone or this task no longer runs.
    void taskSucceeded();
    // This task is over without deciding: the director drops it and starts pending tasks.
    // Nothing when the director is gone or this task no longer runs.
    void taskEnded();
    // Milliseconds left on the director's overall deadline; 0 when it has passed or the director
    // is gone.
    uint32_t getRemainingTime() const;
    // Empty when the director is gone.
    std::shared_ptr<JParallelDirector> getDirector() const;

private:
    friend class JParallelDirector;

    std::weak_ptr<JParallelDirector> director_;  // empty until the task is added
};

using JParallelTaskBasePtr = std::shared_ptr<JParallelTaskBase>;

}  // namespace sockets::jscheduler
