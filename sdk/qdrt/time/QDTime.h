// The runtime's clocks and the date text of HTTP headers. The uptime clock measures every
// time-out and never jumps with the wall clock; the wall clock serves time stamps, expiry times
// and dates. All static; safe on any thread.
#pragma once

#include <cstdint>

class QDTime {
public:
    QDTime() = delete;

    // Microseconds since the machine started, suspended time included.
    static uint64_t getUptimeMicroseconds();
    // getUptimeMicroseconds / 1000 cut to 32 bits: wraps every 49.7 days.
    static uint32_t getUptimeMilliseconds();

    // The wall clock since 1970-01-01 00:00:00 UTC, each truncated from microseconds.
    static uint64_t getTimeMicroseconds();
    static uint64_t getTimeMilliseconds();
    static uint64_t getTimeSeconds();

    // Processor time used by the process so far, in seconds.
    static float getProcessorSeconds();
};
