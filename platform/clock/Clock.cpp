#include "platform/clock/Clock.h"

#include <time.h>

namespace platform::clock {

namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1000000;
constexpr uint64_t kNanosecondsPerMicrosecond = 1000;

// Both clocks exist on every Linux kernel we run on; a failed read leaves 0 rather than garbage.
uint64_t readMicroseconds(clockid_t id) {
    timespec now{};
    if (clock_gettime(id, &now) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(now.tv_sec) * kMicrosecondsPerSecond +
           static_cast<uint64_t>(now.tv_nsec) / kNanosecondsPerMicrosecond;
}

}  // namespace

uint64_t uptimeMicroseconds() {
    return readMicroseconds(CLOCK_BOOTTIME);
}

uint64_t wallClockMicroseconds() {
    return readMicroseconds(CLOCK_REALTIME);
}

}  // namespace platform::clock
