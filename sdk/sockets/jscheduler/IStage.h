// One asynchronous step of a protocol exchange on a scheduler (connect, send the request, read the
// head, ...). Stages are held by shared pointer by their host; scheduler thread only.
#pragma once

#include <memory>

namespace sockets::jscheduler {

class IScheduler;

class IStage {
public:
    virtual ~IStage() = default;

    // Begins the step on scheduler and returns; the stage may also finish inside the call.
    virtual void start(IScheduler* scheduler) = 0;
    // Stops the step and releases what it holds, without telling the host; may come after the
    // stage has told its host that it gave up.
    virtual void cancel() = 0;
};

using IStagePtr = std::shared_ptr<IStage>;

}  // namespace sockets::jscheduler
