// One task of a parallel director. Held by shared pointer by its director; scheduler thread only.
#pragma once

#include <memory>

namespace sockets::jscheduler {

class IScheduler;

class IParallelTask {
public:
    virtual ~IParallelTask() = default;

    // Begins the task on scheduler; it may end or decide the run inside the call.
    virtual void start(IScheduler* scheduler) = 0;
    // Stops the task without telling the director.
    virtual void cancel() = 0;
};

using IParallelTaskPtr = std::shared_ptr<IParallelTask>;

}  // namespace sockets::jscheduler
