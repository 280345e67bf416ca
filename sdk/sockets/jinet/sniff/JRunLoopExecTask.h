// Delivers a proxy-script execution's outcome on the scheduler thread that started it: the runner's
// waiter thread stores the outcome and sets this triggered task's event; the task then runs on the
// scheduler and hands the outcome to its listener (held weakly; a listener that has gone hears
// nothing). The stored outcome is guarded by a mutex, since the waiter writes it from its thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/sniff/IPacResultListener.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JRunLoopExecTask : public jscheduler::JTriggeredTaskBase {
public:
    explicit JRunLoopExecTask(const std::weak_ptr<IPacResultListener>& listener);

    // Any thread: keeps the outcome and wakes the scheduler. Once per task.
    void deliver(const std::string& answer, const QDResult& error);
    // The scheduler thread: the stored outcome to the listener.
    void executeTask(jscheduler::IScheduler* scheduler) override;

private:
    const std::weak_ptr<IPacResultListener> listener_;
    std::mutex mutex_;    // guards the two below
    std::string answer_;  // set by deliver
    QDResult error_;      // set by deliver
};

using JRunLoopExecTaskPtr = std::shared_ptr<JRunLoopExecTask>;

}  // namespace sockets::jinet
