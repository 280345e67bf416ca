// The clocks of the Outlook observer: the wall clock for the dates it queries and saves, and a monotonic
// clock for its timer and for timing its passes, with the wait its loop sleeps in. The system's clocks
// (SystemObserverClock) or a clock that tests move by hand. Implementations are safe on any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/user/VTRDateFormatter.h"

namespace app::outlook {

class ObserverClock {
public:
    // Time on the monotonic clock, from an origin of the clock's own; never goes back.
    using Uptime = std::chrono::microseconds;

    virtual ~ObserverClock() = default;

    // The current date on the wall clock.
    virtual user::Date now() const = 0;
    // The current time on the monotonic clock.
    virtual Uptime uptime() const = 0;
    // Blocks until uptime() has reached deadline or woken() holds, and answers woken(). woken is called
    // under the clock's own lock; whoever makes it true calls wake() afterwards, so no wake-up is lost.
    virtual bool waitUntil(Uptime deadline, const std::function<bool()>& woken) = 0;
    // Makes every waitUntil test its woken() again.
    virtual void wake() = 0;
};

using ObserverClockPtr = std::shared_ptr<ObserverClock>;

}  // namespace app::outlook
