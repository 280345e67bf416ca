/*
 * Holds a run's detectors in two lists. Active ones are sorted by rank and started while the
 * parallel director has free slots; deferred ones are sorted by due time until activateDue moves
 * them across. Each entry point re-sorts and then calls activateDue or startPending, so anything
 * that becomes due or fits starts within the same call. One wake-up task, armed by addDetector,
 * start and each wake-up, covers the first deferred due time; collectCandidates withdraws it.
 * Nothing starts before start.
 */
#include "sockets/jinet/detect/JDetectorTracker.h"

#include <algorithm>
#include <utility>

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/ISpecCollector.h"

namespace sockets::jinet {

namespace {

// Whether first is due before second, by the sign of their 32-bit difference.
bool dueBefore(uint32_t first, uint32_t second) {
    // The subtraction wraps modulo 2^32, so order holds across the wrap for gaps under 2^31 ms.
    // For example, first 0x00000010 and second 0xFFFFFFF0 differ by 0x20, which is positive, so
    // second is due first.
    return static_cast<int32_t>(first - second) < 0;
}

// The activation delay of a proxy candidate of this rank: the better the rank, the sooner.
int32_t proxyDelayMs(const JSpecRank& rank) {
    // Rank 100 gives 0 ms, and rank 80 gives 200 ms.
    return 10 * (100 - static_cast<int32_t>(rank.getValue()));
}

}  // namespace

JDetectorTracker::DeferredActivationTask::DeferredActivationTask(std::weak_ptr<JDetectorTracker> tracker)
    : tracker_(std::move(tracker)) {}

void JDetectorTracker::DeferredActivationTask::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    const std::shared_ptr<JDetectorTracker> tracker = tracker_.lock();
    if (tracker == nullptr) {
        return;
    }
    // Cleared before armActivation, so that its cancel step does not hand the task now running to
    // removeTask.
    tracker->activationTask_.reset();
    tracker->activateDue();
    tracker->armActivation();
}

void JDetectorTracker::addDetector(const JConnectDetectorBasePtr& detector, int32_t delayMs) {
    // A zero or negative delay (the tests use -5) goes straight to the active list. Before start,
    // startPending returns at once, so the detector only waits.
    if (delayMs < 1) {
        active_.push_back(detector);
        sortActive();
        startPending();
        return;
    }
    const uint32_t delay = static_cast<uint32_t>(delayMs);
    deferred_.push_back({detector, now() + delay, delay});
    sortDeferred();
    activateDue();
    armActivation();
}

void JDetectorTracker::start() {
    started_ = true;
    sortDeferred();
    activateDue();
    armActivation();
    sortActive();
    startPending();
}

bool JDetectorTracker::applyProxy(const JProxyDescriptor& found, const JSpecRank& rank,
                                  const JDetectionFlags& flags) {
    bool matched = false;
    for (const JConnectDetectorBasePtr& detector : active_) {
        JConnectionSpec& spec = *detector->getSpec();
        if (spec.proxy.matches(found)) {
            upgrade(spec, found, rank, flags);
            matched = true;
        }
    }
    sortActive();
    const uint32_t newDelay = static_cast<uint32_t>(proxyDelayMs(rank));
    for (Deferred& entry : deferred_) {
        JConnectionSpec& spec = *entry.detector->getSpec();
        if (spec.proxy.matches(found)) {
            upgrade(spec, found, rank, flags);
            // Shifts the due time by the change of delay. Added at t with 400 ms, dueMs is t+400;
            // rank 80 gives 200, so dueMs becomes t+400+200-400 = t+200. The armed wake-up is not
            // moved.
            entry.dueMs = entry.dueMs + newDelay - entry.delayMs;
            entry.delayMs = newDelay;
            matched = true;
        }
    }
    sortDeferred();
    // A due time pulled to now or earlier activates here; rank 100 gives delay 0, so a match
    // starts inside this call.
    activateDue();
    return matched;
}

void JDetectorTracker::startPending() {
    if (!started_ || !director_->hasFreeSlot() || active_.empty()) {
        return;
    }
    // A detector may end inside its start and bring the processor back here.
    const std::vector<JConnectDetectorBasePtr> snapshot = active_;
    for (const JConnectDetectorBasePtr& detector : snapshot) {
        if (detector->getState() != JConnectDetectorBase::eIdle) {
            continue;
        }
        // Stops as soon as an idle detector finds no slot, so a lower rank never starts ahead of a
        // waiting higher one.
        if (!director_->hasFreeSlot()) {
            return;
        }
        detector->markRunning();
        director_->addTaskFront(detector);
        director_->restartTimeout();
    }
}

bool JDetectorTracker::isFinished() const {
    for (const JConnectDetectorBasePtr& detector : active_) {
        const uint32_t state = detector->getState();
        if (state == JConnectDetectorBase::eIdle || state == JConnectDetectorBase::eRunning) {
            return false;
        }
    }
    return deferred_.empty();
}

// Counts unfinished detectors ranked above the first success, counting all direct ones once. It
// returns 0xFFFFFFFF and leaves both flags untouched when nothing has succeeded. Example: direct
// 203 and 202 running, proxy 150 running, 140 failed and proxy 100 succeeded gives 1 + 1 = 2.
uint32_t JDetectorTracker::getBestCandidateInfo(bool& bestIsDirect, bool& bestWantsLongerWait) const {
    uint32_t count = 0;
    bool directCounted = false;
    for (const JConnectDetectorBasePtr& detector : active_) {
        const bool direct = detector->getSpec()->proxy.kind == eProxyNone;
        switch (detector->getState()) {
            case JConnectDetectorBase::eIdle:
            case JConnectDetectorBase::eRunning:
                if (!direct || !directCounted) {
                    ++count;
                }
                directCounted = directCounted || direct;
                break;
            case JConnectDetectorBase::eSucceeded:
                bestIsDirect = direct;
                bestWantsLongerWait = detector->hasExtraWait();
                return count;
            default:
                break;
        }
    }
    return 0xFFFFFFFF;
}

void JDetectorTracker::collectCandidates(ISpecCollector* collector) {
    // Withdrawing the wake-up means deferred detectors never start after collection.
    cancelActivation();
    sortActive();
    for (const JConnectDetectorBasePtr& detector : active_) {
        if (detector->getState() == JConnectDetectorBase::eSucceeded) {
            collector->addSpec(detector->getSpec(), detector->getExtra());
        }
    }
}

void JDetectorTracker::sortActive() {
    std::stable_sort(active_.begin(), active_.end(),
                     [](const JConnectDetectorBasePtr& first, const JConnectDetectorBasePtr& second) {
                         // Highest rank first; stable_sort keeps equal ranks in the order of
                         // addition.
                         return first->getSpec()->rank.getValue() > second->getSpec()->rank.getValue();
                     });
}

void JDetectorTracker::sortDeferred() {
    std::stable_sort(deferred_.begin(), deferred_.end(), [](const Deferred& first, const Deferred& second) {
        return dueBefore(first.dueMs, second.dueMs);
    });
}

void JDetectorTracker::activateDue() {
    const uint32_t nowMs = now();
    // Same signed difference as dueBefore, with <= so that a detector due exactly now activates.
    while (!deferred_.empty() && static_cast<int32_t>(deferred_.front().dueMs - nowMs) <= 0) {
        active_.push_back(std::move(deferred_.front().detector));
        deferred_.erase(deferred_.begin());
        sortActive();
        startPending();
    }
}

void JDetectorTracker::armActivation() {
    if (!started_ || deferred_.empty()) {
        return;
    }
    const int32_t wait = static_cast<int32_t>(deferred_.front().dueMs - now());
    cancelActivation();
    // The task holds the tracker only weakly, and the tracker holds the task only weakly, so a
    // pending wake-up keeps neither alive.
    const auto task = std::make_shared<DeferredActivationTask>(weak_from_this());
    activationTask_ = task;
    scheduler_->scheduleTask(task, wait < 0 ? 0 : static_cast<uint32_t>(wait));
}

void JDetectorTracker::cancelActivation() {
    const std::shared_ptr<DeferredActivationTask> task = activationTask_.lock();
    if (task != nullptr) {
        scheduler_->removeTask(task);
    }
    activationTask_.reset();
}

uint32_t JDetectorTracker::now() const {
    return scheduler_ != nullptr ? scheduler_->getClock()->now()
                                 : jscheduler::ISchedulerClock::uptime()->now();
}

void JDetectorTracker::upgrade(JConnectionSpec& spec, const JProxyDescriptor& found, const JSpecRank& rank,
                               const JDetectionFlags& flags) {
    spec.proxy.complete(found);
    spec.rank = JSpecRank::withBonus(rank, spec.resolveByName, spec.ipv6);
    spec.detectionFlags = flags;
}

}  // namespace sockets::jinet
