// The fast-failover monitor that recommends a channel: at each evaluation a one-sided paired t-test
// at 99% confidence, over the group's faded samples, asks whether another channel's round trip lies
// below that of the channel in use by more than a margin (by default the larger of 20 ms and 20%); a
// channel that passes is recommended to the owner until the owner switches. It keeps statistics of
// the switches and, 30 seconds after each, compares the channels' estimates before and after.
//
// Owned by the owner through IFFOMonitor; keeps its group alive. The monitor lock guards the members
// below it and is taken inside the group's lock by the hooks; the owner's operations let it go before
// they take the group's lock, so the two never wait for each other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/io/ffo/CFFOMonitorBase.h"
#include "comm/io/ffo/FFOStatistics.h"
#include "comm/io/ffo/IFFOMonitor.h"
#include "comm/io/ffo/IFFOMonitorCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::io::ffo {

class CFFOMonitor : public CFFOMonitorBase, public IFFOMonitor {
public:
    // Statistics start now (nowUs, of the scheduler clock).
    CFFOMonitor(IFFOMonitorCallbackPtr callback, int64_t nowUs);
    ~CFFOMonitor() override;

    // A monitor of the group of isps into out: 2000; 2002 without a callback; 2007 while the module is
    // stopped; the group's failure.
    static QDResult create(const TStringList& isps, const IFFOMonitorCallbackPtr& callback,
                           IFFOMonitorPtr& out);

    void evaluate() override;
    void afterEvaluate() override;
    void onSwitchCheck(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                       const std::vector<uint32_t>& before, FollowUp& followUp) override;
    void onSwitchReport(int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                        const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) override;
    void onMinute() override;

    QDResult setChannel(int32_t channel) override;
    uint32_t getChannel() override;
    void setVerbose(bool verbose) override;
    QDResult setParameter(uint32_t index, int32_t value) override;
    QDResult getParameter(uint32_t index, int32_t& value) override;
    void resetStatistics() override;
    void getStatistics(FFOStatistics& statistics) override;
    uint64_t getChannelCount() override;

    // The channel the last evaluation found best.
    uint32_t getRecommended();

private:
    // With the monitor lock held: ends an open period in which the channel in use was not the best.
    void endNotBest(int64_t nowUs);
    // Logs "<label> <estimates>" at information level.
    static void logEstimates(const char* label, const std::vector<uint32_t>& estimates);

    int32_t current_ = 0;        // the channel in use
    bool currentKnown_ = false;  // setChannel has been called
    QDThreadMutex lock_;
    uint32_t recommended_ = 0;
    const IFFOMonitorCallbackPtr callback_;  // never empty
    uint32_t switchCount_ = 0;
    int64_t statisticsStartUs_;
    int64_t notBestSinceUs_ = 0;  // 0 while the channel in use is the recommended one
    int64_t notBestTotalUs_ = 0;  // of the finished such periods
    int64_t lastSwitchUs_;
    uint64_t activeUs_[FFOStatistics::kTrackedChannels] = {};  // time on channels 0 to 4 before now
    uint32_t minuteCountdown_ = 10;                            // minutes to the next periodic estimates line
    bool verbose_ = true;
    int32_t parameters_[eParameterCount];
};

}  // namespace comm::io::ffo
