// The dates a calendar of events names: years 1 to 9999 in UTC, from 0001-01-01T00:00:00Z up to, not
// including, 10000-01-01T00:00:00Z. Times come from Outlook, another process: a time outside that span is
// no event's, and the date arithmetic of an event record (an all-day event's real end) would overflow on
// it. Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "app/user/VTRDateFormatter.h"

namespace app::user {

// The date of a count of milliseconds since 1970; none outside the calendar.
std::optional<Date> calendarDateFromMilliseconds(int64_t milliseconds);
// The date of a count of seconds since 1970, to the nearest millisecond; none outside the calendar and for
// what is no number.
std::optional<Date> calendarDateFromSeconds(double seconds);

}  // namespace app::user
