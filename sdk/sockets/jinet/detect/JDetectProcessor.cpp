/*
 * Runs one detection against a target. start hands the tracker the direct detectors for each port,
 * and addProxy adds proxied ones; the shared director runs them under a cap and an overall limit.
 * Detectors report back through candidateSucceeded and candidateFailed, which begin or move the
 * wait for a better candidate. The run ends when that wait runs out, when the overall limit is
 * hit, or when discovery is over and every detector is done. finish gives the tracker's candidates
 * to the collector and then tells the listener; stop does the same without the listener. Once
 * finished_ is set, every later event returns early.
 */
#include "sockets/jinet/detect/JDetectProcessor.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/IDetectProcessorListener.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jinet/detect/JLinearDetectorBase.h"
#include "sockets/jinet/protocol/ICandidateGenerator.h"

namespace sockets::jinet {

namespace {

// The wait for a better candidate by the number of unfinished detectors ranked ahead of the best
// success; level 0 has a wait of its own, and 9 or more wait the longest.
constexpr uint32_t kWaitByLevelMs[] = {0, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
// Index of the last entry; every higher level is clamped to it, so level 12 waits 8000 ms like
// level 9.
constexpr uint32_t kLongestWaitLevel = 9;
// Added when the best success asked for a longer wait.
constexpr uint32_t kExtraWaitMs = 5000;
// The level-0 wait: at once, unless a proxy might still bring a better candidate.
constexpr uint32_t kNoWaitMs = 1;
// The level-0 wait while discovery is open and the best is a proxy, or the best asks for the extra
// wait.
constexpr uint32_t kDiscoveryWaitMs = 500;
// The rank at which a direct candidate starts at once; each point below it delays it by 10 ms.
constexpr int32_t kDirectStartRank = 200;
// Proxy detectors start at once at reported rank 100; rank 60 waits (100 - 60) * 10 = 400 ms.
constexpr int32_t kProxyStartRank = 100;
constexpr int32_t kDelayPerRankMs = 10;

}  // namespace

void JDetectProcessor::DeferredFinalizeTask::arm(JDetectProcessor* processor,
                                                 std::weak_ptr<JDetectProcessor> self) {
    processor_ = processor;
    self_ = std::move(self);
}

void JDetectProcessor::DeferredFinalizeTask::disarm() {
    processor_ = nullptr;
    self_.reset();
}

void JDetectProcessor::DeferredFinalizeTask::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    // Lock before disarm, which empties self_; if the processor is gone the lock yields null and
    // nothing happens.
    const std::shared_ptr<JDetectProcessor> processor = self_.lock();
    const bool armed = isArmed();
    disarm();
    // A task disarmed by stop or by another ending still runs when the scheduler reaches it, but
    // ends nothing.
    if (processor != nullptr && armed && !processor->finished_) {
        processor->finish();
    }
}

QDResult JDetectProcessor::create(std::shared_ptr<JDetectProcessor>& out) {
    jscheduler::JParallelDirectorPtr director;
    // If the director cannot be made, create returns its error and leaves out untouched.
    QD_RETURN_IF_ERROR(jscheduler::JParallelDirector::create(director));
    director->setMaxConcurrent(kMaxRunning);
    // nothrow new gives null rather than throwing, which is returned as eNoMemory.
    const JDetectorTrackerPtr tracker(new (std::nothrow) JDetectorTracker());
    if (tracker == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    tracker->setDirector(director);
    std::shared_ptr<JDetectProcessor> processor(new (std::nothrow)
                                                    JDetectProcessor(CreateTag(), director, tracker));
    if (processor == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The director holds the processor only weakly; its timeout and freed slots come back to
    // onParallelTimeout and onParallelCapacityAvailable.
    director->setListener(std::weak_ptr<jscheduler::IParallelDirectorListener>(processor));
    out = std::move(processor);
    return QDError::eNoError;
}

JDetectProcessor::JDetectProcessor(CreateTag /*unused*/, jscheduler::JParallelDirectorPtr director,
                                   JDetectorTrackerPtr tracker)
    : director_(std::move(director)), tracker_(std::move(tracker)) {}

void JDetectProcessor::setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& serverId) {
    address_ = address;
    serverId_ = serverId;
}

void JDetectProcessor::start(jscheduler::IScheduler* scheduler, uint32_t ms) {
    QD_REQUIRE(listener_ != nullptr && collector_ != nullptr && generator_ != nullptr && config_ != nullptr &&
               address_ != nullptr);
    scheduler_ = scheduler;
    minScheduler_ = scheduler;
    tracker_->setScheduler(scheduler);
    discoveryCompleted_ = false;
    // Made before any detector; if it cannot be made, the run ends at once with the listener told
    // and nothing started.
    finalizeTask_.reset(new (std::nothrow) DeferredFinalizeTask());
    if (finalizeTask_ == nullptr) {
        finished_ = true;
        listener_->detectCompleted();
        return;
    }
    // Per port, in this order: by name over IPv6, by name over IPv4, then literal IPv4. targetHas
    // drops the variants the target cannot serve.
    for (uint32_t index = 0; index < ports_.size(); ++index) {
        createDirectDetector(true, true, index);
        createDirectDetector(true, false, index);
        createDirectDetector(false, false, index);
    }
    // Started once the direct detectors are with the tracker; when ms runs out, onParallelTimeout
    // ends the run.
    director_->start(scheduler, ms);
    tracker_->start();
}

void JDetectProcessor::proxyDiscoveryCompleted() {
    if (finished_) {
        return;
    }
    discoveryCompleted_ = true;
    // Only a wait already running is adjusted, since discovery ending can cut a level-0 wait from
    // 500 ms to 1 ms; a wait is begun only by a success.
    if (isMinTimeoutArmed()) {
        recomputeWait();
    }
    checkForEnd();
}

void JDetectProcessor::stop() {
    // Cancels the wait and the director and disarms any posted task, so nothing reaches the
    // listener after stop.
    cancelMinTimeout();
    director_->stop();
    // Null when start was never called or could not make the task.
    if (finalizeTask_ != nullptr) {
        finalizeTask_->disarm();
    }
    if (!finished_) {
        finished_ = true;
        tracker_->collectCandidates(collector_);
    }
}

void JDetectProcessor::addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                                const JDetectionFlags& flags) {
    if (finished_) {
        return;
    }
    // applyProxy is tried first. Detectors are made only when it returns false, and never for
    // eProxyNone; a repeated report makes none.
    if (!tracker_->applyProxy(proxy, rank, flags) && proxy.kind != eProxyNone) {
        // A proxy without an IPv4 address, or sitting on the target's own address, gets no IPv4
        // detectors.
        if (proxy.ipv4 != 0 && proxy.ipv4 != address_->getIPv4Address()) {
            createProxyDetector(true, false, proxy, rank, flags);
            createProxyDetector(false, false, proxy, rank, flags);
        }
        if (proxy.hasIpv6()) {
            createProxyDetector(true, true, proxy, rank, flags);
        }
    }
    // A proxy ranked ahead of the best success raises the level and lengthens a running wait.
    if (isMinTimeoutArmed()) {
        recomputeWait();
    }
}

void JDetectProcessor::onParallelTasksFinished(bool /*decided*/) {}

void JDetectProcessor::onParallelTimeout() {
    if (finished_) {
        return;
    }
    cancelMinTimeout();
    finalizeTask_->disarm();
    finish();
}

void JDetectProcessor::onParallelCapacityAvailable() {
    if (!finished_) {
        // The tracker starts its next waiting detector in the freed slot.
        tracker_->startPending();
    }
}

void JDetectProcessor::waitTimeout() {
    if (finished_) {
        return;
    }
    // Stopping the director cancels what still runs before the candidates are collected.
    director_->stop();
    finalizeTask_->disarm();
    finish();
}

void JDetectProcessor::candidateSucceeded(JConnectDetectorBase* /*detector*/) {
    if (finished_) {
        return;
    }
    recomputeWait();
    checkForEnd();
}

void JDetectProcessor::candidateFailed(JConnectDetectorBase* /*detector*/) {
    if (finished_) {
        return;
    }
    // A failure ahead of the best lowers the level and can shorten a running wait.
    if (isMinTimeoutArmed()) {
        recomputeWait();
    }
    checkForEnd();
}

bool JDetectProcessor::targetHas(bool byName, bool useIpv6) const {
    if (byName || useIpv6) {
        // IPv6 is reached only by name, so both by-name and IPv6 variants need a host name.
        return address_->getHostName().getLength() != 0;
    }
    return address_->getIPv4Address() != 0;
}

void JDetectProcessor::createDirectDetector(bool byName, bool useIpv6, uint32_t index) {
    if (!targetHas(byName, useIpv6)) {
        return;
    }
    const JLinearDetectorBasePtr detector = generator_->createDirectDetector(byName, useIpv6, ports_, index);
    if (detector == nullptr) {
        return;
    }
    // Delay is (200 - rank) * 10: rank 200 starts at once, 180 after 200 ms, and 160 after 400 ms.
    const int32_t rank = static_cast<int32_t>(detector->getSpec()->rank.getValue());
    handOver(detector, (kDirectStartRank - rank) * kDelayPerRankMs);
}

void JDetectProcessor::createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy,
                                           const JSpecRank& rank, const JDetectionFlags& flags) {
    if (!targetHas(byName, useIpv6)) {
        return;
    }
    // The generator gets the rank with the variant's bonus, but the start delay uses the reported
    // rank.
    const JLinearDetectorBasePtr detector = generator_->createProxyDetector(
        byName, useIpv6, proxy, JSpecRank::withBonus(rank, byName, useIpv6), flags, ports_);
    if (detector == nullptr) {
        return;
    }
    handOver(detector, (kProxyStartRank - static_cast<int32_t>(rank.getValue())) * kDelayPerRankMs);
}

void JDetectProcessor::handOver(const JConnectDetectorBasePtr& detector, int32_t delayMs) {
    detector->setProtocol(generator_->getProtocolId());
    detector->setConfig(config_);
    detector->setTarget(address_, serverId_);
    // Results come back through this processor's private ICandidateCollector side, to
    // candidateSucceeded and candidateFailed.
    detector->setCollector(this);
    tracker_->addDetector(detector, delayMs);
}

void JDetectProcessor::recomputeWait() {
    bool bestIsDirect = false;
    bool bestWantsLongerWait = false;
    const uint32_t level = tracker_->getBestCandidateInfo(bestIsDirect, bestWantsLongerWait);
    // A level that is negative as int32 leaves the wait as it is.
    if (static_cast<int32_t>(level) < 0) {
        return;
    }
    // For example, level 3 gives 2000 ms, or 7000 ms with the extra wait.
    uint32_t wait = kWaitByLevelMs[std::min(level, kLongestWaitLevel)];
    if (level == 0) {
        // Level 0 waits 1 ms when the best is direct without extra wait, or discovery is over;
        // otherwise it waits 500 ms for a proxy still to come.
        wait = (bestIsDirect && !bestWantsLongerWait) || discoveryCompleted_ ? kNoWaitMs : kDiscoveryWaitMs;
    }
    if (bestWantsLongerWait) {
        wait += kExtraWaitMs;
    }
    if (!isMinTimeoutArmed()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Begin wait for better candidate for %ums", wait);
        startMinTimeout(wait);
        return;
    }
    if (wait == minTimeoutMs_) {
        return;
    }
    // The deadline moves by the change of the wait, counted from the last arming.
    const int32_t moved = static_cast<int32_t>(minDeadline_.getFiniteRemaining() + wait - minTimeoutMs_);
    // Armed at 7000 ms with 6000 ms left, a new wait of 6500 ms gives 6000 + 6500 - 7000 = 5500
    // ms. A result at or below zero, such as 400 + 1 - 500, becomes 1 ms.
    const uint32_t adjusted = moved < 1 ? 1 : static_cast<uint32_t>(moved);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Adjust wait for better candidate for another %ums",
                  adjusted);
    cancelMinTimeout();
    startMinTimeout(adjusted);
}

void JDetectProcessor::checkForEnd() {
    // Posted at most once: it needs discovery over, every detector done, and no task armed
    // already.
    if (!discoveryCompleted_ || !tracker_->isFinished() || finalizeTask_->isArmed()) {
        return;
    }
    cancelMinTimeout();
    director_->stop();
    // Armed before posting; the weak pointer lets the task find the processor gone rather than
    // keep it alive.
    finalizeTask_->arm(this, weak_from_this());
    // Posted rather than finished here, so the listener is not called from inside the detector or
    // discovery call that got here.
    scheduler_->postTask(finalizeTask_);
}

void JDetectProcessor::finish() {
    finished_ = true;
    // Candidates reach the collector before the listener is told, so the listener finds them
    // there.
    tracker_->collectCandidates(collector_);
    listener_->detectCompleted();
}

}  // namespace sockets::jinet
