// The machine's clocks as the runtime needs them: an uptime clock that keeps counting while the
// machine sleeps and never jumps with the wall clock, and the wall clock for stamps and dates.
// Stateless free functions, safe on any thread.
#pragma once

#include <cstdint>

namespace platform::clock {

// Microseconds since the machine started, suspended time included (CLOCK_BOOTTIME).
uint64_t uptimeMicroseconds();

// Microseconds since 1970-01-01 00:00:00 UTC; follows changes of the system time.
uint64_t wallClockMicroseconds();

}  // namespace platform::clock
