/*
 * Carries a monitor's tie to its group. attach and detach keep the group's monitor list and group_
 * in step, and estimates turns the group's faded sums into per-channel milliseconds under the
 * group's lock. attachNew is the creation path: it checks the callback and the running module,
 * stores the ISP list, then joins the group for that list. The hooks are empty, so a derived
 * monitor overrides only those it needs.
 */
#include "comm/io/ffo/CFFOMonitorBase.h"

#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/FFOModule.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

CFFOMonitorBase::~CFFOMonitorBase() {
    // This runs after the derived destructor; when that one has already detached, this finds no
    // group and does nothing.
    detach();
}

void CFFOMonitorBase::onMeasurementIdle(int64_t /*nowUs*/) {}

void CFFOMonitorBase::evaluate() {}

void CFFOMonitorBase::afterEvaluate() {}

void CFFOMonitorBase::onSwitchCheck(int64_t /*timeUs*/, uint32_t /*oldChannel*/, uint32_t /*newChannel*/,
                                    const std::vector<uint32_t>& /*before*/, FollowUp& /*followUp*/) {}

void CFFOMonitorBase::onSwitchReport(int64_t /*timeUs*/, uint32_t /*oldChannel*/, uint32_t /*newChannel*/,
                                     const std::vector<uint32_t>& /*before*/,
                                     const std::vector<uint32_t>& /*after*/) {}

void CFFOMonitorBase::onMinute() {}

void CFFOMonitorBase::setIsps(const TStringList& isps) {
    isps_ = isps;
    ispText_ = joinStrings(isps_);
}

QDResult CFFOMonitorBase::attach(const std::shared_ptr<CFFOGroup>& group) {
    // Detaching first keeps attach from leaving the monitor listed on two groups.
    detach();
    group_ = group;
    if (group_ == nullptr) {
        return QDError::eNoError;
    }
    // The group's answer is returned as is. On failure group_ stays set, so a later detach still
    // calls removeMonitor.
    return group_->addMonitor(this);
}

void CFFOMonitorBase::detach() {
    if (group_ != nullptr) {
        (void)group_->removeMonitor(this);
        group_.reset();
    }
}

bool CFFOMonitorBase::isMeasuring() {
    if (group_ == nullptr) {
        return false;
    }
    QDMutexLock guard(group_->lock());
    return group_->isMeasuring();
}

std::vector<uint32_t> CFFOMonitorBase::estimates() {
    std::vector<uint32_t> values(isps_.size(), 0);
    if (group_ == nullptr) {
        return values;
    }
    QDMutexLock guard(group_->lock());
    const double count = group_->sampleCount();
    for (size_t i = 0; i < isps_.size(); ++i) {
        const auto found = group_->channels().find(isps_[i]);
        if (count != 0 && found != group_->channels().end()) {
            // sampleSum is in seconds, so a sum of 2.0 over a count of 40 gives 50 ms, truncated.
            // A count of 0, or a channel missing from the group, leaves 0 and avoids dividing by
            // zero.
            values[i] = static_cast<uint32_t>(found->second->sampleSum * 1000 / count);
        }
    }
    return values;
}

QDResult CFFOMonitorBase::attachNew(const std::shared_ptr<CFFOMonitorBase>& monitor, bool callbackSet,
                                    const TStringList& isps, const char* kind) {
    // The callback is checked before the module. The ISP list is stored before the group is looked
    // up, so the log line and the group name the same list.
    if (!callbackSet) {
        return QD_ERROR_OCCURRED(QDError::eNullPointer);
    }
    const std::shared_ptr<CFFOMain> running = currentMain();
    if (running == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotInitialized);
    }
    monitor->setIsps(isps);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Creating FFO %s for [%s]", kind,
                  monitor->ispText_.c_str());
    std::shared_ptr<CFFOGroup> group;
    QD_RETURN_IF_ERROR(running->getGroup(isps, group));
    QD_RETURN_IF_ERROR(monitor->attach(group));
    return QDError::eNoError;
}

int64_t CFFOMonitorBase::nowUs() const {
    const std::shared_ptr<CFFOMain> running = main();
    return running != nullptr ? running->nowUs() : 0;
}

std::shared_ptr<CFFOMain> CFFOMonitorBase::main() const {
    return group_ != nullptr ? group_->lockMain() : nullptr;
}

}  // namespace comm::io::ffo
