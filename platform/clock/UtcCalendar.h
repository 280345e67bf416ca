// Conversion between a moment (milliseconds since 1970-01-01 00:00:00 UTC) and its fields in the
// proleptic Gregorian calendar in UTC, without leap seconds: own arithmetic, no time zone, locale or
// C library state involved. Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::clock {

struct UtcFields {
    int64_t year = 1970;  // astronomical: 0 is 1 BC
    int month = 1;        // 1 to 12
    int day = 1;          // 1 to the month's length
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    int second = 0;       // 0 to 59
    int millisecond = 0;  // 0 to 999
};

// The fields of a moment.
UtcFields utcFields(int64_t utcMilliseconds);

// The moment of the fields; none when a field is out of its range or the moment does not fit.
std::optional<int64_t> utcMilliseconds(const UtcFields& fields);

}  // namespace platform::clock
