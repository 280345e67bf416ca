/*
 * Table-driven checks of the calendar conversion. Each moment must give the expected fields and
 * those fields must give the moment back. Each field just past its range must be refused.
 */
#include "platform/clock/UtcCalendar.h"

#include <gtest/gtest.h>

namespace platform::clock {
namespace {

TEST(UtcCalendar, ConvertsBothWays) {
    // −1 lands on the last millisecond of 1969 through floor division; 2000-02-29 is a leap day of
    // a century year divisible by 400; year 1 and year 9999 bound four-digit years; year 0 is the
    // astronomical 1 BC.
    const struct {
        int64_t milliseconds;
        UtcFields fields;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0}},
        {1551794829000, {2019, 3, 5, 14, 7, 9, 0}},
        {-1, {1969, 12, 31, 23, 59, 59, 999}},
        {951782400000, {2000, 2, 29, 0, 0, 0, 0}},
        {-62135596800000, {1, 1, 1, 0, 0, 0, 0}},
        {253402300799999, {9999, 12, 31, 23, 59, 59, 999}},
        {-62167219200000, {0, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        const UtcFields fields = utcFields(c.milliseconds);
        EXPECT_EQ(fields.year, c.fields.year);
        EXPECT_EQ(fields.month, c.fields.month);
        EXPECT_EQ(fields.day, c.fields.day);
        EXPECT_EQ(fields.hour, c.fields.hour);
        EXPECT_EQ(fields.minute, c.fields.minute);
        EXPECT_EQ(fields.second, c.fields.second);
        EXPECT_EQ(fields.millisecond, c.fields.millisecond);
        EXPECT_EQ(utcMilliseconds(c.fields), std::optional<int64_t>(c.milliseconds));
    }
}

TEST(UtcCalendar, RefusesFieldsOutOfRange) {
    // 1900 is divisible by 100 but not by 400, so it has no 29 February. INT64_MAX lies past the
    // year limit.
    const UtcFields cases[] = {
        {1900, 2, 29, 0, 0, 0, 0},     {2019, 4, 31, 0, 0, 0, 0}, {2019, 13, 1, 0, 0, 0, 0},
        {2019, 0, 1, 0, 0, 0, 0},      {2019, 1, 0, 0, 0, 0, 0},  {2019, 1, 1, 24, 0, 0, 0},
        {2019, 1, 1, 0, 60, 0, 0},     {2019, 1, 1, 0, 0, 60, 0}, {2019, 1, 1, 0, 0, 0, 1000},
        {INT64_MAX, 1, 1, 0, 0, 0, 0},
    };
    for (const UtcFields& fields : cases) {
        SCOPED_TRACE(std::to_string(fields.year) + "-" + std::to_string(fields.month) + "-" +
                     std::to_string(fields.day));
        EXPECT_EQ(utcMilliseconds(fields), std::nullopt);
    }
}

}  // namespace
}  // namespace platform::clock
