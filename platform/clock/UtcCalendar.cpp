/*
 * Converts between a millisecond count since 1970 and calendar fields with integer arithmetic over
 * 400-year eras of 146097 days, counting years from March so that the leap day ends a year.
 * utcFields splits the count into a day number and the milliseconds within that day, then derives
 * the date from the day number. utcMilliseconds validates every field first, then runs the same
 * arithmetic the other way. Both directions use floor division, so moments before 1970 fall on the
 * right day.
 */
#include "platform/clock/UtcCalendar.h"

namespace platform::clock {

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;
// Years whose days fit int64 milliseconds with room to spare (about 292 million years either way).
constexpr int64_t kYearLimit = 200000000;

// Floor division, so that moments before 1970 fall on the right day.
int64_t floorDiv(int64_t a, int64_t b) {
    // Truncating division corrected downward when a remainder exists and the signs differ:
    // floorDiv(-1, 86400000) is 0 − 1 = −1, the day 1969-12-31, where plain division would give
    // day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool isLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date; the well-known era arithmetic over 400-year cycles.
int64_t daysFromCivil(int64_t year, int month, int day) {
    // January and February count as months of the previous year. For 1970-01-01 this gives year
    // 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 × 146097 + 135080 −
    // 719468 = 0.
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

UtcFields utcFields(int64_t utcMilliseconds) {
    const int64_t days = floorDiv(utcMilliseconds, kMillisecondsPerDay);
    const int64_t inDay = utcMilliseconds - days * kMillisecondsPerDay;

    // The inverse of daysFromCivil: monthIndex 0 is March, so indexes 10 and 11 are January and
    // February of the following year, hence the +1 on the year. Day 0 gives era 4, dayOfEra
    // 135080, yearOfEra 369, dayOfYear 306 and monthIndex 10, that is 1970-01-01.
    const int64_t shifted = days + 719468;
    const int64_t era = floorDiv(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;

    UtcFields fields;
    fields.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    fields.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    fields.year = yearOfEra + era * 400 + (fields.month <= 2);
    fields.hour = static_cast<int>(inDay / 3600000);
    fields.minute = static_cast<int>(inDay / 60000 % 60);
    fields.second = static_cast<int>(inDay / 1000 % 60);
    fields.millisecond = static_cast<int>(inDay % 1000);
    return fields;
}

std::optional<int64_t> utcMilliseconds(const UtcFields& fields) {
    // The month range is tested before daysInMonth, which indexes its table with month − 1. The
    // year limit keeps the multiplications below within int64.
    if (fields.year < -kYearLimit || fields.year > kYearLimit || fields.month < 1 || fields.month > 12 ||
        fields.day < 1 || fields.day > daysInMonth(fields.year, fields.month) || fields.hour < 0 ||
        fields.hour > 23 || fields.minute < 0 || fields.minute > 59 || fields.second < 0 ||
        fields.second > 59 || fields.millisecond < 0 || fields.millisecond > 999) {
        return std::nullopt;
    }
    const int64_t days = daysFromCivil(fields.year, fields.month, fields.day);
    return days * kMillisecondsPerDay + fields.hour * int64_t{3600000} + fields.minute * int64_t{60000} +
           fields.second * int64_t{1000} + fields.millisecond;
}

}  // namespace platform::clock
