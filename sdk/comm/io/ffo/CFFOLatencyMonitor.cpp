/*
 * Reports each ISP channel's latest round trip from a shared CFFOGroup to an owner's callback.
 * After each evaluation the group calls afterEvaluate, which pushes the values. When nothing is
 * measured, onMeasurementIdle tells the callback there are no latencies. getLatencies hands over
 * the same values on demand. All three reads go through latencies, which needs the group's lock
 * held: getLatencies takes it itself, and afterEvaluate relies on its caller for it.
 */
#include "comm/io/ffo/CFFOLatencyMonitor.h"

#include <algorithm>
#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

namespace {

constexpr double kLatencyMicrosPerSecond = 1000000;
// The latency of a channel without an answer to its last ping.
constexpr int64_t kUnanswered = -1;

}  // namespace

// The callback is moved in unchecked; create refuses to attach a monitor without one.
CFFOLatencyMonitor::CFFOLatencyMonitor(IFFOLatencyCallbackPtr callback) : callback_(std::move(callback)) {}

CFFOLatencyMonitor::~CFFOLatencyMonitor() {
    // The monitor is taken off its group before its members go.
    detach();
}

QDResult CFFOLatencyMonitor::create(const TStringList& isps, const IFFOLatencyCallbackPtr& callback,
                                    IFFOLatencyMonitorPtr& out) {
    const auto monitor = std::make_shared<CFFOLatencyMonitor>(callback);
    // attachNew is given whether a callback exists, so a missing one fails before out is set.
    QD_RETURN_IF_ERROR(attachNew(monitor, callback != nullptr, isps, "latency monitor"));
    out = monitor;
    return QDError::eNoError;
}

void CFFOLatencyMonitor::onMeasurementIdle(int64_t nowUs) {
    (void)callback_->onLatenciesUnavailable(nowUs);
}

void CFFOLatencyMonitor::afterEvaluate() {
    int64_t timeUs = 0;
    // This relies on the group's lock being held by the caller, as latencies requires.
    const std::vector<int64_t> values = latencies(timeUs);
    (void)callback_->onLatencies(values.data(), timeUs);
}

// latencies must hold one slot per ISP label; the values are copied even when the result is
// eNotFound because the group is not measuring.
QDResult CFFOLatencyMonitor::getLatencies(int64_t* latencies, int64_t& timeUs) {
    QD_CHECK_PARAMETER(latencies != nullptr);
    if (group_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QDMutexLock guard(group_->lock());
    const std::vector<int64_t> values = this->latencies(timeUs);
    std::copy(values.begin(), values.end(), latencies);
    return group_->isMeasuring() ? QDResult(QDError::eNoError) : QDResult(QDError::eNotFound);
}

uint64_t CFFOLatencyMonitor::getChannelCount() {
    return channelCount();
}

std::vector<int64_t> CFFOLatencyMonitor::latencies(int64_t& timeUs) const {
    const double interval = static_cast<double>(group_->getPingInterval());
    std::vector<int64_t> values(isps_.size(), kUnanswered);
    for (size_t i = 0; i < isps_.size(); ++i) {
        const auto found = group_->channels().find(isps_[i]);
        // A ping not answered counts as taking at least one interval.
        if (found != group_->channels().end() && found->second->sample <= interval) {
            values[i] = static_cast<int64_t>(found->second->sample * kLatencyMicrosPerSecond);
        }
    }
    // The estimate time is in seconds, scaled to microseconds like the samples.
    timeUs = static_cast<int64_t>(group_->lastEstimate() * kLatencyMicrosPerSecond);
    return values;
}

}  // namespace comm::io::ffo
