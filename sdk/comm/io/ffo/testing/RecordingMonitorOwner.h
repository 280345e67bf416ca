// Test helper: the owners' side of the two fast-failover monitors, writing down what they hear as
// lines ("best <channel>", "performance <old> <new> <old before> <old after> <new before> <new after>";
// "latencies <value>,<value>,... at <time>", "unavailable <time>"). Safe from any thread; for test
// programs only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/io/ffo/IFFOLatencyCallback.h"
#include "comm/io/ffo/IFFOMonitorCallback.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"

namespace comm::io::ffo::testing {

class RecordingMonitorOwner : public IFFOMonitorCallback, public HeardLines {
public:
    QDResult onBestChannel(uint32_t channel) override { return note("best " + std::to_string(channel)); }
    QDResult onSwitchPerformance(int64_t /*timeUs*/, uint32_t oldChannel, uint32_t newChannel,
                                 uint32_t oldBeforeMs, uint32_t oldAfterMs, uint32_t newBeforeMs,
                                 uint32_t newAfterMs) override {
        return note("performance " + std::to_string(oldChannel) + " " + std::to_string(newChannel) + " " +
                    std::to_string(oldBeforeMs) + " " + std::to_string(oldAfterMs) + " " +
                    std::to_string(newBeforeMs) + " " + std::to_string(newAfterMs));
    }
};

class RecordingLatencyOwner : public IFFOLatencyCallback, public HeardLines {
public:
    explicit RecordingLatencyOwner(size_t channels) : channels_(channels) {}
    QDResult onLatencies(const int64_t* latencies, int64_t timeUs) override {
        std::string line = "latencies ";
        for (size_t i = 0; i < channels_; ++i) {
            line += (i == 0 ? "" : ",") + std::to_string(latencies[i]);
        }
        return note(line + " at " + std::to_string(timeUs));
    }
    QDResult onLatenciesUnavailable(int64_t timeUs) override {
        return note("unavailable " + std::to_string(timeUs));
    }

private:
    const size_t channels_;
};

}  // namespace comm::io::ffo::testing
