#include "app/user/CalendarDate.h"

#include <cmath>

namespace app::user {

namespace {

// The first millisecond of the year 1, and the first after the year 9999, since 1970.
constexpr int64_t kEarliestMilliseconds = -62135596800000;
constexpr int64_t kMillisecondsLimit = 253402300800000;

}  // namespace

std::optional<Date> calendarDateFromMilliseconds(int64_t milliseconds) {
    if (milliseconds < kEarliestMilliseconds || milliseconds >= kMillisecondsLimit) {
        return std::nullopt;
    }
    return Date(std::chrono::milliseconds(milliseconds));
}

std::optional<Date> calendarDateFromSeconds(double seconds) {
    const double milliseconds = std::round(seconds * 1000);
    // Also false for NaN.
    if (!(milliseconds >= static_cast<double>(kEarliestMilliseconds) &&
          milliseconds < static_cast<double>(kMillisecondsLimit))) {
        return std::nullopt;
    }
    return calendarDateFromMilliseconds(static_cast<int64_t>(milliseconds));
}

}  // namespace app::user
