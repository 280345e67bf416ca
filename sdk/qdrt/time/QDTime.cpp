/*
 * Reads the uptime and wall clocks from the platform layer in microseconds and derives every
 * coarser unit by integer division, which truncates; uptime milliseconds are then cut to 32 bits.
 */
#include "qdrt/time/QDTime.h"

#include <ctime>

#include "platform/clock/Clock.h"

uint64_t QDTime::getUptimeMicroseconds() {
    return platform::clock::uptimeMicroseconds();
}

uint32_t QDTime::getUptimeMilliseconds() {
    return static_cast<uint32_t>(getUptimeMicroseconds() / 1000);
}

uint64_t QDTime::getTimeMicroseconds() {
    return platform::clock::wallClockMicroseconds();
}

uint64_t QDTime::getTimeMilliseconds() {
    return getTimeMicroseconds() / 1000;
}

uint64_t QDTime::getTimeSeconds() {
    return getTimeMicroseconds() / 1000000;
}

float QDTime::getProcessorSeconds() {
    return static_cast<float>(std::clock()) / CLOCKS_PER_SEC;
}
