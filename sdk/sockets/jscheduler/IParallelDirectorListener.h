// The owner of a parallel director hears how a run ended and when a slot under the concurrency
// limit came free. Held weakly by the director; scheduler thread only.
#pragma once

namespace sockets::jscheduler {

class IParallelDirectorListener {
public:
    virtual ~IParallelDirectorListener() = default;

    // decided: a task decided the run (the others were cancelled); false when every task ended
    // without deciding.
    virtual void onParallelTasksFinished(bool decided) = 0;
    // The overall time-out expired; the running tasks were cancelled first.
    virtual void onParallelTimeout() = 0;
    // A task ended while a limit is set, and fewer tasks than the limit run now.
    virtual void onParallelCapacityAvailable() = 0;
};

}  // namespace sockets::jscheduler
