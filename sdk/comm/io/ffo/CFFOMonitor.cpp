/*
 * Decides which channel of a group the owner should use, and keeps statistics of the owner's
 * switches. The group drives the hooks. evaluate turns the group's faded sums into a paired t
 * statistic per channel and stores recommended_. afterEvaluate then calls the callback for as long
 * as that differs from the channel in use. setChannel records a switch and schedules a check 30
 * seconds on; when verbose, onSwitchCheck schedules the onSwitchReport that passes the before and
 * after estimates to the callback. The code takes the group's lock before the monitor lock or with
 * the monitor lock let go, and it calls the callbacks with the monitor lock let go.
 */
#include "comm/io/ffo/CFFOMonitor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/CNotifyNewChannelPerfSendTask.h"
#include "comm/io/ffo/CNotifyNewChannelPerfTask.h"
#include "comm/io/ffo/FFOModule.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

namespace {

constexpr int64_t kMonitorMicrosPerSecond = 1000000;
// How long after a switch the channels are compared again.
constexpr int64_t kSwitchCheckDelayUs = 30 * kMonitorMicrosPerSecond;
// The report of a switch comes up to this many seconds after its check, spread so that many owners
// do not report at once.
constexpr uint32_t kReportSpreadSeconds = 15;
// Minutes between two periodic estimates lines.
constexpr uint32_t kMinutesBetweenLogs = 10;
// The parameters' ranges: milliseconds for even indices, percent for odd ones.
constexpr int32_t kMinMs = -100;
constexpr int32_t kMaxMs = 1000;
constexpr int32_t kMinPercent = -20;
constexpr int32_t kMaxPercent = 200;

// The value of list at index, 0 beyond its end.
uint32_t at(const std::vector<uint32_t>& list, uint32_t index) {
    return index < list.size() ? list[index] : 0;
}

// Truncates, so 5,999,999 µs gives 5 seconds.
uint32_t seconds(int64_t us) {
    return static_cast<uint32_t>(us / kMonitorMicrosPerSecond);
}

}  // namespace

// Statistics, and the time on the first channel chosen, count from nowUs; every parameter holds
// kDefaultValue until setParameter changes it.
CFFOMonitor::CFFOMonitor(IFFOMonitorCallbackPtr callback, int64_t nowUs)
    : callback_(std::move(callback)), statisticsStartUs_(nowUs), lastSwitchUs_(nowUs) {
    std::fill(std::begin(parameters_), std::end(parameters_), kDefaultValue);
}

CFFOMonitor::~CFFOMonitor() {
    // Detaching here takes this monitor off the group's list before its members are destroyed; the
    // base destructor's detach then finds no group and does nothing.
    detach();
}

QDResult CFFOMonitor::create(const TStringList& isps, const IFFOMonitorCallbackPtr& callback,
                             IFFOMonitorPtr& out) {
    const std::shared_ptr<CFFOMain> running = currentMain();
    // With no running module the clock reads 0, but attachNew then fails with 2007 and out is left
    // unchanged.
    const auto monitor = std::make_shared<CFFOMonitor>(callback, running != nullptr ? running->nowUs() : 0);
    QD_RETURN_IF_ERROR(attachNew(monitor, callback != nullptr, isps, "monitor"));
    out = monitor;
    return QDError::eNoError;
}

void CFFOMonitor::evaluate() {
    // group_ is dereferenced without a check; this runs as a group hook, so the monitor is
    // attached.
    const CFFOGroup& group = *group_;
    QDMutexLock guard(lock_);
    const double count = group.sampleCount();
    const auto current = static_cast<size_t>(current_);
    std::vector<const CFFOGroup::AddrStat*> records(isps_.size(), nullptr);
    // A channel name missing from the group leaves a null record, so that channel keeps a score of
    // 0.
    for (size_t i = 0; i < isps_.size(); ++i) {
        const auto found = group.channels().find(isps_[i]);
        if (found == group.channels().end()) {
            qdReportAssertionFailure("FFO monitor and group mismatch", QD_LOCATION_TEXT);
            continue;
        }
        records[i] = found->second.get();
    }
    // Without a record for the channel in use there is nothing to compare against, and
    // recommended_ keeps its previous value.
    if (current >= records.size() || records[current] == nullptr) {
        return;
    }
    const CFFOGroup::AddrStat& inUse = *records[current];
    std::vector<double> scores(isps_.size(), 0);
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i] == nullptr) {
            continue;
        }
        // The parameter pair depends on the move: leaving channel 0, returning to 0, or moving
        // between other channels. Each ms index is even, and its percent partner is at index + 1.
        const bool fromPrimary = current == 0;
        const uint32_t msIndex =
            fromPrimary ? eLeavePrimaryMs : (i == 0 ? eReturnToPrimaryMs : eBetweenSecondariesMs);
        const double absolute = parameters_[msIndex] / 1000.0;
        const double relative = inUse.sampleSum / count * parameters_[msIndex + 1] / 100.0;
        // A non-negative absolute margin takes the larger of the two, so the defaults demand
        // max(20 ms, 20% of the in-use mean). A negative one takes the smaller, which lets a
        // slower channel through: at -100 ms, a channel 50 ms slower gives -0.1 + 0.05 < 0.
        const double margin = absolute >= 0 ? std::max(absolute, relative) : std::min(absolute, relative);
        double pairSum = 0;
        // The channel in use keeps a pair sum and a difference of 0, so its variance is 0 and its
        // score stays 0.
        if (i != current) {
            const auto pair = records[i]->pairSums.find(isps_[current]);
            pairSum = pair != records[i]->pairSums.end() ? pair->second : 0;
        }
        // Example: 40 samples, in-use mean 0.100 s, channel mean 0.050 s, paired variance 1e-6.
        // The difference is -0.05, the margin 0.02 and the deviation 0.001, so the score is (0.02
        // - 0.05) * sqrt(40) / 0.001 ≈ -190.
        if (count > 1) {
            const double difference = (records[i]->sampleSum - inUse.sampleSum) / count;
            const double variance =
                (pairSum - (records[i]->sampleSum - inUse.sampleSum) * difference) / (count - 1);
            // With one sample, or no spread in the paired differences, the score stays 0.
            if (variance > 0) {
                const double deviation = std::sqrt(variance);
                if (deviation > 0) {
                    scores[i] = (margin + difference) * std::sqrt(count) / deviation;
                }
            }
        }
    }
    // The lowest score wins. The channel in use starts as best, so only a strictly lower score
    // displaces it.
    size_t best = current;
    for (size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] < scores[best]) {
            best = i;
        }
    }
    // A switch is recommended only when the best score also lies below the group's threshold;
    // otherwise recommended_ names the channel in use.
    recommended_ =
        static_cast<uint32_t>(best != current && scores[best] < group.threshold() ? best : current);
}

void CFFOMonitor::afterEvaluate() {
    const int64_t now = nowUs();
    uint32_t recommended = 0;
    {
        QDMutexLock guard(lock_);
        // Agreement closes any open not-best period and calls nothing.
        if (recommended_ == static_cast<uint32_t>(current_)) {
            endNotBest(now);
            return;
        }
        // Only the first disagreeing evaluation opens the period; later ones keep its start.
        if (notBestSinceUs_ == 0) {
            notBestSinceUs_ = now;
        }
        // The callback runs once the lock is let go. It runs at every evaluation that still
        // disagrees, until setChannel follows it.
        recommended = recommended_;
    }
    (void)callback_->onBestChannel(recommended);
}

void CFFOMonitor::onSwitchCheck(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                                const std::vector<uint32_t>& before, FollowUp& followUp) {
    // A later switch away from newChannel makes this check stale, so it does nothing.
    if (getChannel() != newChannel) {
        return;
    }
    bool verbose = false;
    {
        QDMutexLock guard(lock_);
        verbose = verbose_;
    }
    // A quiet monitor logs nothing and schedules no report for this switch.
    if (!verbose) {
        return;
    }
    const std::vector<uint32_t> after = estimates();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "All FFO channels:");
    logEstimates(" before:", before);
    logEstimates(" after: ", after);
    const std::shared_ptr<CFFOMain> running = main();
    if (running == nullptr) {
        return;
    }
    // The report falls due 0 to 14 whole seconds from now (the main object's random value modulo
    // 15). The group schedules it after letting its lock go.
    followUp.dueUs = running->nowUs() +
                     static_cast<int64_t>(running->random() % kReportSpreadSeconds) * kMonitorMicrosPerSecond;
    followUp.task = std::make_shared<CNotifyNewChannelPerfSendTask>(
        CFFOChannelSwitch{this, group_, timeUs, oldChannel, newChannel, before}, after);
}

void CFFOMonitor::onSwitchReport(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                                 const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    // Channel indices beyond an estimates list read as 0 through at(). The log line depends on
    // verbose, but the callback is called in either case.
    bool verbose = false;
    {
        QDMutexLock guard(lock_);
        verbose = verbose_;
    }
    if (verbose) {
        QDLogger::log(
            QDLogLevel::eStatistics, nullptr, nullptr,
            "FFO Performance: switch[old=%d, new=%d], before[old=%dms, new=%dms], after[old=%dms, new=%dms]",
            static_cast<int>(oldChannel), static_cast<int>(newChannel),
            static_cast<int>(at(before, oldChannel)), static_cast<int>(at(before, newChannel)),
            static_cast<int>(at(after, oldChannel)), static_cast<int>(at(after, newChannel)));
    }
    (void)callback_->onSwitchPerformance(timeUs, oldChannel, newChannel, at(before, oldChannel),
                                         at(after, oldChannel), at(before, newChannel),
                                         at(after, newChannel));
}

void CFFOMonitor::onMinute() {
    bool log = false;
    {
        QDMutexLock guard(lock_);
        // Post-decrement: with the countdown starting at 10, the calls see 10, 9, ..., 1, so every
        // tenth call resets it and logs when verbose.
        const uint32_t before = minuteCountdown_--;
        if (before <= 1) {
            minuteCountdown_ = kMinutesBetweenLogs;
            log = verbose_;
        }
    }
    if (log) {
        logEstimates("FFO RTT estimates:", estimates());
    }
}

QDResult CFFOMonitor::setChannel(int32_t channel) {
    // Accepts 0 to channelCount() - 1; anything else returns a parameter error and changes
    // nothing.
    QD_CHECK_PARAMETER(channel >= 0 && static_cast<uint64_t>(channel) < channelCount());
    const int64_t now = nowUs();
    uint32_t oldChannel = 0;
    bool verbose = false;
    {
        QDMutexLock guard(lock_);
        // The first call only records the channel: no switch is counted, timed or checked. The
        // time since construction is credited to this channel at the next switch.
        if (!currentKnown_) {
            current_ = channel;
            currentKnown_ = true;
            return QDError::eNoError;
        }
        if (channel == current_) {
            return QDError::eNoError;
        }
        // The owner has acted, so any open not-best period ends here.
        endNotBest(now);
        // Only channels below kTrackedChannels have an active-time slot; time on higher channels
        // is not kept.
        if (current_ >= 0 && static_cast<uint32_t>(current_) < FFOStatistics::kTrackedChannels) {
            activeUs_[current_] += static_cast<uint64_t>(now - lastSwitchUs_);
        }
        lastSwitchUs_ = now;
        ++switchCount_;
        verbose = verbose_;
        QDLogger::log(verbose ? QDLogLevel::eInfo : QDLogLevel::eDebug, nullptr, nullptr,
                      "FFO: switching to channel %d (was using %d) [%s]", channel, current_,
                      ispText_.c_str());
        oldChannel = static_cast<uint32_t>(current_);
        current_ = channel;
    }
    // Logged after the monitor lock is let go: the statistics read the group's estimates.
    if (verbose) {
        FFOStatistics statistics;
        getStatistics(statistics);
    }
    // The before estimates are read with the monitor lock let go, because estimates() takes the
    // group's lock.
    const std::vector<uint32_t> before = estimates();
    const std::shared_ptr<CFFOMain> running = main();
    // Without a main object the switch is already recorded, but no check is scheduled.
    if (running == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotInitialized);
    }
    const auto check = std::make_shared<CNotifyNewChannelPerfTask>(
        CFFOChannelSwitch{this, group_, now, oldChannel, static_cast<uint32_t>(channel), before});
    // The check runs on the group 30 seconds out, where onSwitchCheck compares these before
    // estimates with the ones at that time.
    QD_RETURN_IF_ERROR(running->scheduleTask(group_.get(), now + kSwitchCheckDelayUs, check));
    return QDError::eNoError;
}

uint32_t CFFOMonitor::getChannel() {
    QDMutexLock guard(lock_);
    return static_cast<uint32_t>(current_);
}

void CFFOMonitor::setVerbose(bool verbose) {
    QDMutexLock guard(lock_);
    verbose_ = verbose;
}

QDResult CFFOMonitor::setParameter(uint32_t index, int32_t value) {
    QD_CHECK_PARAMETER(index < eParameterCount);
    // kDefault is a marker that restores kDefaultValue; it is replaced before the range check.
    if (value == kDefault) {
        value = kDefaultValue;
    }
    // Odd indices are percentages (-20 to 200), even ones milliseconds (-100 to 1000); a value out
    // of range leaves the stored one unchanged.
    const bool percent = index % 2 == 1;
    QD_CHECK_PARAMETER(value >= (percent ? kMinPercent : kMinMs) &&
                       value <= (percent ? kMaxPercent : kMaxMs));
    QDMutexLock guard(lock_);
    parameters_[index] = value;
    return QDError::eNoError;
}

QDResult CFFOMonitor::getParameter(uint32_t index, int32_t& value) {
    QD_CHECK_PARAMETER(index < eParameterCount);
    QDMutexLock guard(lock_);
    value = parameters_[index];
    return QDError::eNoError;
}

void CFFOMonitor::resetStatistics() {
    const int64_t now = nowUs();
    QDMutexLock guard(lock_);
    statisticsStartUs_ = now;
    lastSwitchUs_ = now;
    switchCount_ = 0;
    notBestTotalUs_ = 0;
    std::fill(std::begin(activeUs_), std::end(activeUs_), 0);
    // An open not-best period stays open but restarts at now, so only the time after the reset
    // counts.
    if (notBestSinceUs_ != 0) {
        notBestSinceUs_ = now;
    }
}

void CFFOMonitor::getStatistics(FFOStatistics& statistics) {
    // The group's lock first and alone: the hooks take the monitor lock inside it.
    const std::vector<uint32_t> rtts = estimates();
    const int64_t now = nowUs();
    {
        QDMutexLock guard(lock_);
        statistics = FFOStatistics();
        statistics._secondsTotal = seconds(now - statisticsStartUs_);
        statistics._switchCount = switchCount_;
        // notBestTotalUs_ holds finished not-best periods only; an open one is not subtracted
        // here.
        statistics._secondsCurrentIsBest = seconds(now - statisticsStartUs_ - notBestTotalUs_);
        // The loop is bounded by both the tracked slots and the channel count, and the channel in
        // use also gets the time since the last switch. Example: channel 0 chosen 5 s ago, after
        // 10 s on channel 6, gives _secondsActive {5, 0, 0, 0, 0}.
        for (uint32_t i = 0; i < FFOStatistics::kTrackedChannels && i < channelCount(); ++i) {
            int64_t active = static_cast<int64_t>(activeUs_[i]);
            if (static_cast<int32_t>(i) == current_) {
                active += now - lastSwitchUs_;
            }
            statistics._secondsActive[i] = seconds(active);
        }
        statistics.currentRttMs = at(rtts, static_cast<uint32_t>(current_));
        statistics.currentIp = static_cast<uint32_t>(current_);
    }
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: Statistics for instance [%s]",
                  ispText_.c_str());
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: _secondsTotal=%d",
                  static_cast<int>(statistics._secondsTotal));
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: _switchCount=%d",
                  static_cast<int>(statistics._switchCount));
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: _secondsCurrentIsBest=%d",
                  static_cast<int>(statistics._secondsCurrentIsBest));
    // Logs every tracked slot, even those beyond the channel count.
    for (uint32_t i = 0; i < FFOStatistics::kTrackedChannels; ++i) {
        QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: _secondsActive[%d]=%d",
                      static_cast<int>(i), static_cast<int>(statistics._secondsActive[i]));
    }
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "FFO: currentIp=%d  its RTT=%d",
                  static_cast<int>(statistics.currentIp), static_cast<int>(statistics.currentRttMs));
}

uint64_t CFFOMonitor::getChannelCount() {
    return channelCount();
}

uint32_t CFFOMonitor::getRecommended() {
    QDMutexLock guard(lock_);
    return recommended_;
}

void CFFOMonitor::endNotBest(int64_t nowUs) {
    if (notBestSinceUs_ != 0) {
        // Example: a period opened at 4 s and closed at 9 s adds 5,000,000 µs.
        notBestTotalUs_ += nowUs - notBestSinceUs_;
        notBestSinceUs_ = 0;
    }
}

void CFFOMonitor::logEstimates(const char* label, const std::vector<uint32_t>& estimates) {
    std::string text;
    for (size_t i = 0; i < estimates.size(); ++i) {
        // Joins as "5ms, 60ms"; an empty list logs the label followed only by a space.
        text += (i == 0 ? "" : ", ") + std::to_string(estimates[i]) + "ms";
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s %s", label, text.c_str());
}

}  // namespace comm::io::ffo
