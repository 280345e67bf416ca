#include "app/outlook/SystemObserverClock.h"

namespace app::outlook {

// steady_clock is CLOCK_MONOTONIC, and condition variables wait on it with that clock: the timer neither
// jumps with the wall clock nor fires in a burst after a suspension.

user::Date SystemObserverClock::now() const {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

ObserverClock::Uptime SystemObserverClock::uptime() const {
    return std::chrono::duration_cast<Uptime>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemObserverClock::waitUntil(Uptime deadline, const std::function<bool()>& woken) {
    std::unique_lock<std::mutex> hold(lock_);
    return signal_.wait_until(hold, std::chrono::steady_clock::time_point(deadline), woken);
}

void SystemObserverClock::wake() {
    { const std::lock_guard<std::mutex> hold(lock_); }
    signal_.notify_all();
}

}  // namespace app::outlook
