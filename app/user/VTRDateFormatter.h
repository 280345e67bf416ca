// The one date format of the meeting service's REST interface: UTC times written as
// "2019-03-05T14:07:09Z" (the year in as many digits as it has, the other fields two digits each, a
// literal T and a literal Z). Own arithmetic (platform/clock/UtcCalendar): no locale, time zone or C
// library state is read, so the shared instance is safe on any thread and the text never depends on the
// user's settings.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace app::user {

// A moment, with the millisecond precision of the service's times.
using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

class VTRDateFormatter {
public:
    // The one formatter of the process, made at the first call.
    static const VTRDateFormatter& getSharedInstance();

    // Through the shared formatter; none in, none out.
    static std::optional<std::string> stringFromDate(const std::optional<Date>& date);
    static std::optional<Date> dateFromString(const std::optional<std::string>& text);

    // The text of date, its milliseconds cut off; none for a date before the year 1, which the format
    // cannot tell from a date after it.
    std::optional<std::string> format(Date date) const;
    // The date of a text of exactly the format's shape with every field in its range (a year of 1 to 9
    // digits, from 1); none for anything else (fractions of a second, offsets and a lower-case z too).
    std::optional<Date> parse(const std::string& text) const;

private:
    VTRDateFormatter() = default;
};

}  // namespace app::user
