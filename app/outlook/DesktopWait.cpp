/*
 * Polls a condition until it holds or a deadline on the uptime clock passes.
 */
#include "app/outlook/DesktopWait.h"

#include <cstdint>
#include <thread>

#include "platform/clock/Clock.h"

namespace app::outlook {

bool DesktopWait::until(std::chrono::milliseconds bound, const std::function<bool()>& condition) {
    // The deadline is fixed once, so time spent inside the condition counts against the bound.
    const uint64_t deadline = platform::clock::uptimeMicroseconds() +
                              static_cast<uint64_t>(std::chrono::microseconds(bound).count());
    // The condition is asked before the clock is checked, so one already true wins even with a
    // zero bound.
    while (!condition()) {
        if (platform::clock::uptimeMicroseconds() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

}  // namespace app::outlook
