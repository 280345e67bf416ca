// A byte quota per second for one direction of a socket. The owner sets the quota through the
// IStreamThrottleControl view; the socket asks for allowances and reports what it moved through
// the IStreamThrottle view. Once started, a release task on the scheduler begins a new period every
// second: the bytes used count from 0 again, and the listener hears that transfer may go on.
// Held by shared pointer (the release task holds it weakly); the scheduler it was started on must
// outlive the start, and stop withdraws the task. Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/IStreamThrottleControl.h"
#include "sockets/jscheduler/IStreamThrottleListener.h"

namespace sockets::jscheduler {

class JStreamThrottle : public IStreamThrottleControl, public std::enable_shared_from_this<JStreamThrottle> {
public:
    // The length of a period.
    static constexpr uint32_t kPeriodMs = 1000;

    // Quota 0 (closed), nothing used, not started.
    JStreamThrottle() = default;
    JStreamThrottle(const JStreamThrottle&) = delete;
    JStreamThrottle& operator=(const JStreamThrottle&) = delete;

    void setQuota(uint64_t bytes) override;
    // The throttle must be owned by a shared pointer already.
    QDResult start(IScheduler* scheduler) override;
    void stop() override;
    void setListener(const std::weak_ptr<IStreamThrottleListener>& listener) override;
    void clearListener(const std::weak_ptr<IStreamThrottleListener>& listener) override;
    bool isOpen() const override { return used_ < quota_; }
    uint64_t getAllowance(uint64_t requested, uint64_t* granted) const override;
    void consume(uint64_t bytes) override;

    // Begins a new period: nothing used, and the listener (when alive) hears onThrottleReleased
    // when the quota is above 0. The release task calls it every period.
    void resetPeriod();

private:
    // The periodic task that begins each period. It holds its throttle weakly and withdraws itself
    // once the throttle is gone.
    class ThrottleReleaseTask : public ISchedulerTask,
                                public std::enable_shared_from_this<ThrottleReleaseTask> {
    public:
        explicit ThrottleReleaseTask(std::weak_ptr<JStreamThrottle> throttle)
            : throttle_(std::move(throttle)) {}
        void executeTask(IScheduler* scheduler) override;

    private:
        std::weak_ptr<JStreamThrottle> throttle_;
    };

    // Tells the listener, when alive, that transfer may go on when used is below the quota.
    void releaseIfOpen();

    IScheduler* scheduler_ = nullptr;  // not owned; null while stopped
    std::weak_ptr<IStreamThrottleListener> listener_;
    uint64_t quota_ = 0;  // bytes per period
    uint64_t used_ = 0;   // bytes moved in the current period; saturates at its maximum
    std::shared_ptr<ThrottleReleaseTask> releaseTask_;  // queued on scheduler_; empty while stopped
};

using JStreamThrottlePtr = std::shared_ptr<JStreamThrottle>;

}  // namespace sockets::jscheduler
