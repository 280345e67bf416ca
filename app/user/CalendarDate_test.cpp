#include "app/user/CalendarDate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace app::user {
namespace {

// The text of a date, or "none".
std::string calendarTextOf(const std::optional<Date>& date) {
    return date ? VTRDateFormatter::stringFromDate(date).value_or("(before the year 1)") : "none";
}

TEST(CalendarDateTest, OnlyTheYearsOneTo9999AreCalendarDates) {
    const struct {
        const char* name;
        int64_t milliseconds;
        const char* text;
    } cases[] = {
        {"the epoch", 0, "1970-01-01T00:00:00Z"},
        {"the first moment", -62135596800000, "1-01-01T00:00:00Z"},
        {"just before it", -62135596800001, "none"},
        {"the last moment", 253402300799999, "9999-12-31T23:59:59Z"},
        {"the year 10000", 253402300800000, "none"},
        {"the least number", std::numeric_limits<int64_t>::min(), "none"},
        {"the greatest number", std::numeric_limits<int64_t>::max(), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calendarTextOf(calendarDateFromMilliseconds(c.milliseconds)), c.text);
    }
}

TEST(CalendarDateTest, SecondsAreTakenToTheNearestMillisecond) {
    const struct {
        const char* name;
        double seconds;
        std::optional<int64_t> milliseconds;
    } cases[] = {
        {"whole", 1772442000.0, 1772442000000},
        {"a fraction", -0.0015, -2},
        {"the first moment", -62135596800.0, -62135596800000},
        {"rounded into the calendar", -62135596800.0004, -62135596800000},
        {"rounded out of it", -62135596800.0006, std::nullopt},
        {"the last millisecond", 253402300799.999, 253402300799999},
        {"rounded past the last", 253402300799.9996, std::nullopt},
        {"far out", 1e300, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Date> date = calendarDateFromSeconds(c.seconds);
        ASSERT_EQ(date.has_value(), c.milliseconds.has_value());
        if (date) {
            EXPECT_EQ(date->time_since_epoch().count(), *c.milliseconds);
        }
    }
}

}  // namespace
}  // namespace app::user
