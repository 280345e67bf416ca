// An observer clock that only the test moves: advance() moves the wall and the monotonic clock together
// and wakes the waiting thread, and awaitSleeper() lets the test wait until the observer sleeps again
// with the deadline it expects, so a test knows a tick has ended without waiting for wall time. Test code
// only; safe on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "app/outlook/ObserverClock.h"
#include "platform/threads/TimerSlack.h"

namespace app::outlook::testing {

class FakeObserverClock : public ObserverClock {
public:
    // Where both clocks start: uptime 1000 s, and 2026-03-02T09:00:00Z.
    static constexpr Uptime kStartUptime = std::chrono::seconds(1000);
    static constexpr user::Date kStartDate{std::chrono::milliseconds(1772442000000)};
    // Bounds a thread that never comes to sleep, on a machine busy with parallel tests.
    static constexpr std::chrono::seconds kSafetyBound{60};

    // The wall clock starts at start.
    explicit FakeObserverClock(user::Date start = kStartDate) : wall_(start) {}

    user::Date now() const override {
        const std::lock_guard<std::mutex> hold(lock_);
        return wall_;
    }
    Uptime uptime() const override {
        const std::lock_guard<std::mutex> hold(lock_);
        return uptime_;
    }
    bool waitUntil(Uptime deadline, const std::function<bool()>& woken) override {
        std::unique_lock<std::mutex> hold(lock_);
        sleeper_ = deadline;
        sleeperTimerSlack_ = platform::threads::currentThreadTimerSlack();
        signal_.notify_all();
        signal_.wait(hold, [&] { return woken() || uptime_ >= deadline; });
        sleeper_.reset();
        return woken();
    }
    void wake() override {
        const std::lock_guard<std::mutex> hold(lock_);
        ++wakes_;
        signal_.notify_all();
    }

    // Moves both clocks on by duration and wakes the waiting thread.
    void advance(std::chrono::microseconds duration) {
        const std::lock_guard<std::mutex> hold(lock_);
        uptime_ += duration;
        wall_ += std::chrono::duration_cast<std::chrono::milliseconds>(duration);
        signal_.notify_all();
    }
    // Waits until a thread sleeps in waitUntil with the deadline; false when none came to within the
    // safety bound.
    bool awaitSleeper(Uptime deadline) {
        std::unique_lock<std::mutex> hold(lock_);
        return signal_.wait_for(hold, kSafetyBound, [&] { return sleeper_ == deadline; });
    }
    // The timer slack of the thread that slept in waitUntil last.
    std::chrono::nanoseconds sleeperTimerSlack() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return sleeperTimerSlack_;
    }
    // Waits until wake() has been called count times in all; false when it was not within the bound.
    bool awaitWakes(int count) {
        std::unique_lock<std::mutex> hold(lock_);
        return signal_.wait_for(hold, kSafetyBound, [&] { return wakes_ >= count; });
    }

private:
    mutable std::mutex lock_;         // guards the members below
    std::condition_variable signal_;  // signalled at every change of them
    Uptime uptime_ = kStartUptime;
    user::Date wall_;
    std::optional<Uptime> sleeper_;  // the deadline of the thread in waitUntil; none when none waits
    int wakes_ = 0;                  // calls of wake()
    std::chrono::nanoseconds sleeperTimerSlack_{0};  // 0 before the first waitUntil
};

}  // namespace app::outlook::testing
