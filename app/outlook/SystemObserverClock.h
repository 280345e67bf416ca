// The observer's clocks on this machine: the system's wall clock for dates, and CLOCK_MONOTONIC for the
// timer and the pass's duration, the clock the condition variable of waitUntil waits on. Safe on any
// thread.
#pragma once

#include <condition_variable>
#include <mutex>

#include "app/outlook/ObserverClock.h"

namespace app::outlook {

class SystemObserverClock : public ObserverClock {
public:
    user::Date now() const override;
    Uptime uptime() const override;
    bool waitUntil(Uptime deadline, const std::function<bool()>& woken) override;
    void wake() override;

private:
    std::mutex lock_;                 // held while a waiter tests woken()
    std::condition_variable signal_;  // signalled by wake()
};

}  // namespace app::outlook
