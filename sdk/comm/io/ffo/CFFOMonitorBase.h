// What the two fast-failover monitors share: the ISP list (channel i is isps[i]) and the group of
// that list, which the monitor keeps alive and which lists the monitor while it is attached, and the
// six hooks the group calls on the scheduler thread with its lock held (empty here). Derived
// monitors detach first thing in their destructors, so no hook runs on a monitor being destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::io::ffo {

class CFFOGroup;
class CFFOMain;

class CFFOMonitorBase {
public:
    // A task a hook wants scheduled; the group schedules it once its lock is let go.
    struct FollowUp {
        int64_t dueUs = 0;
        IFFOSchedulerTaskPtr task;  // empty: nothing to schedule
    };

    CFFOMonitorBase() = default;
    virtual ~CFFOMonitorBase();
    CFFOMonitorBase(const CFFOMonitorBase&) = delete;
    CFFOMonitorBase& operator=(const CFFOMonitorBase&) = delete;

    // Each estimator run while nothing is measured, once something was.
    virtual void onMeasurementIdle(int64_t nowUs);
    // Each estimator run after the first 30 seconds of measuring, then afterEvaluate.
    virtual void evaluate();
    virtual void afterEvaluate();
    // 30 seconds after a switch; may ask for a report task.
    virtual void onSwitchCheck(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                               const std::vector<uint32_t>& before, FollowUp& followUp);
    // The report task of a switch.
    virtual void onSwitchReport(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                                const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);
    // Once a minute.
    virtual void onMinute();

    // Stores the list and its log text.
    void setIsps(const TStringList& isps);
    // Detaches from the group held, then attaches to group (empty: only detaches): 2000, or the
    // group's answer.
    QDResult attach(const std::shared_ptr<CFFOGroup>& group);
    void detach();
    uint64_t channelCount() const { return isps_.size(); }
    // Whether the group measures (takes the group's lock).
    bool isMeasuring();
    // The round-trip estimate of each channel in milliseconds, in isps order: the faded mean of its
    // samples, 0 while there is none (takes the group's lock).
    std::vector<uint32_t> estimates();

protected:
    // Finds the group of isps through the running module and attaches monitor (of kind, for the log
    // line) to it: 2000; 2002 without a callback (callbackSet false), 2007 while the module is
    // stopped, or the group's failure.
    static QDResult attachNew(const std::shared_ptr<CFFOMonitorBase>& monitor, bool callbackSet,
                              const TStringList& isps, const char* kind);
    // The scheduler clock's now, 0 once the main object is gone.
    int64_t nowUs() const;
    std::shared_ptr<CFFOMain> main() const;

    std::shared_ptr<CFFOGroup> group_;  // empty when detached; set and read on the owner's side
    TStringList isps_;
    QDString ispText_;  // isps_ joined with ","
};

}  // namespace comm::io::ffo
