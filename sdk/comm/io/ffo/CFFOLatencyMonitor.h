// The fast-failover monitor that hands its owner each channel's latest round trip after every
// evaluation (microseconds; -1 for a channel whose last ping went unanswered) and says when nothing
// is measured. Owned by the owner through IFFOLatencyMonitor; keeps its group alive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/io/ffo/CFFOMonitorBase.h"
#include "comm/io/ffo/IFFOLatencyCallback.h"
#include "comm/io/ffo/IFFOLatencyMonitor.h"
#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class CFFOLatencyMonitor : public CFFOMonitorBase, public IFFOLatencyMonitor {
public:
    explicit CFFOLatencyMonitor(IFFOLatencyCallbackPtr callback);
    ~CFFOLatencyMonitor() override;

    // A latency monitor of the group of isps into out: 2000; 2002 without a callback; 2007 while the
    // module is stopped; the group's failure.
    static QDResult create(const TStringList& isps, const IFFOLatencyCallbackPtr& callback,
                           IFFOLatencyMonitorPtr& out);

    void onMeasurementIdle(int64_t nowUs) override;
    void afterEvaluate() override;

    QDResult getLatencies(int64_t* latencies, int64_t& timeUs) override;
    uint64_t getChannelCount() override;

private:
    // With the group's lock held: the latency of each channel and the time of the last estimate.
    std::vector<int64_t> latencies(int64_t& timeUs) const;

    const IFFOLatencyCallbackPtr callback_;  // never empty
};

}  // namespace comm::io::ffo
