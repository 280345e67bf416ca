// What a fast-failover monitor's getStatistics reports: seconds since the statistics began, switches,
// seconds on the recommended channel, seconds on each of the channels 0 to 4, the round-trip
// estimate of the channel in use and that channel.
#pragma once

#include <cstdint>

namespace comm::io::ffo {

struct FFOStatistics {
    // Channels whose active time is tracked: 0 to 4.
    static constexpr uint32_t kTrackedChannels = 5;

    uint32_t _secondsTotal = 0;
    uint32_t _switchCount = 0;
    uint32_t _secondsCurrentIsBest = 0;
    uint32_t _secondsActive[kTrackedChannels] = {};
    uint32_t currentRttMs = 0;  // the estimate of the channel in use, milliseconds
    uint32_t currentIp = 0;     // the channel in use
};

}  // namespace comm::io::ffo
