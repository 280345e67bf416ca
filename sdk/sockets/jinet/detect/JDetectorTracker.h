// Keeps the detectors of one detection run: the active ones in rank order (highest first, equal
// ranks in the order they came), handed to the run's parallel director while it has room; the
// deferred ones in due-time order until their time comes on the run scheduler's clock, compared
// so that the order survives the wrap of the 32-bit millisecond clock. Always owned by a shared
// pointer: its wake-up task holds it weakly. Owns its detectors and its director. Scheduler
// thread of the run only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sockets/jinet/detect/IDetectorTracker.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jinet {

class JDetectorTracker : public IDetectorTracker, public std::enable_shared_from_this<JDetectorTracker> {
public:
    // Wakes the tracker when its first deferred detector is due; nothing once the tracker is gone.
    class DeferredActivationTask : public jscheduler::ISchedulerTask {
    public:
        explicit DeferredActivationTask(std::weak_ptr<JDetectorTracker> tracker);
        void executeTask(jscheduler::IScheduler* scheduler) override;

    private:
        const std::weak_ptr<JDetectorTracker> tracker_;
    };

    void addDetector(const JConnectDetectorBasePtr& detector, int32_t delayMs) override;
    void setDirector(const jscheduler::JParallelDirectorPtr& director) override { director_ = director; }
    void setScheduler(jscheduler::IScheduler* scheduler) override { scheduler_ = scheduler; }
    void start() override;
    bool applyProxy(const JProxyDescriptor& found, const JSpecRank& rank,
                    const JDetectionFlags& flags) override;
    void startPending() override;
    bool isFinished() const override;
    uint32_t getBestCandidateInfo(bool& bestIsDirect, bool& bestWantsLongerWait) const override;
    void collectCandidates(ISpecCollector* collector) override;

private:
    struct Deferred {
        JConnectDetectorBasePtr detector;
        uint32_t dueMs;    // on the scheduler's clock
        uint32_t delayMs;  // the delay that gave dueMs
    };

    void sortActive();
    void sortDeferred();
    // Moves every due deferred detector to the active list and starts what fits.
    void activateDue();
    // Schedules the wake-up for the first deferred detector, replacing an armed one.
    void armActivation();
    void cancelActivation();
    // Now on the run scheduler's clock, else on the uptime clock.
    uint32_t now() const;
    // The candidate's proxy is found: completed from it, with its rank (plus the candidate's bonus)
    // and flags.
    static void upgrade(JConnectionSpec& spec, const JProxyDescriptor& found, const JSpecRank& rank,
                        const JDetectionFlags& flags);

    jscheduler::JParallelDirectorPtr director_;             // empty until set
    jscheduler::IScheduler* scheduler_ = nullptr;           // not owned; null until set
    std::vector<JConnectDetectorBasePtr> active_;           // rank order
    std::vector<Deferred> deferred_;                        // due-time order
    std::weak_ptr<DeferredActivationTask> activationTask_;  // the armed wake-up; the scheduler owns it
    bool started_ = false;
};

using JDetectorTrackerPtr = std::shared_ptr<JDetectorTracker>;

}  // namespace sockets::jinet
