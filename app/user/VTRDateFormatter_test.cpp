#include "app/user/VTRDateFormatter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <clocale>

namespace app::user {
namespace {

Date at(int64_t milliseconds) {
    return Date(std::chrono::milliseconds(milliseconds));
}

constexpr int64_t kExample = 1551794829000;  // 2019-03-05 14:07:09 UTC

TEST(VTRDateFormatterTest, FormatsInUtcWhateverTheZoneAndLocale) {
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // Whichever German locale the machine has; the C locale otherwise, which changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(VTRDateFormatter::stringFromDate(at(kExample)),
              std::optional<std::string>("2019-03-05T14:07:09Z"));
    EXPECT_EQ(VTRDateFormatter::dateFromString(std::string("2019-03-05T14:07:09Z")), at(kExample));
    std::setlocale(LC_ALL, "C");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(VTRDateFormatterTest, FormatsTheYearInAsManyDigitsAsItHas) {
    const struct {
        int64_t milliseconds;
        std::optional<std::string> text;
    } cases[] = {
        {kExample + 999, "2019-03-05T14:07:09Z"},  // milliseconds are cut off
        {-1, "1969-12-31T23:59:59Z"},
        {-62135596800000, "1-01-01T00:00:00Z"},
        {-61851600000000, "10-01-01T00:00:00Z"},
        {253402300800000, "10000-01-01T00:00:00Z"},
        {-62135596800001, std::nullopt},  // before the year 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(VTRDateFormatter::stringFromDate(at(c.milliseconds)), c.text);
    }
    EXPECT_EQ(VTRDateFormatter::stringFromDate(std::nullopt), std::nullopt);
}

TEST(VTRDateFormatterTest, ParsesExactlyTheFormatsShape) {
    const struct {
        const char* text;
        std::optional<int64_t> milliseconds;
    } cases[] = {
        {"2019-03-05T14:07:09Z", kExample},           {"1-01-01T00:00:00Z", -62135596800000},
        {"0001-01-01T00:00:00Z", -62135596800000},    {"10000-01-01T00:00:00Z", 253402300800000},
        {"2019-03-05T14:07:09.000Z", std::nullopt},   {"2019-03-05T14:07:09+00:00", std::nullopt},
        {"2019-03-05T14:07:09+0530", std::nullopt},   {"2019-03-05T14:07:09z", std::nullopt},
        {"2019-03-05t14:07:09Z", std::nullopt},       {"2019-03-05 14:07:09Z", std::nullopt},
        {"2019-3-05T14:07:09Z", std::nullopt},        {"2019-03-05T14:07:09", std::nullopt},
        {"2019-03-05T14:07:09Z ", std::nullopt},      {" 2019-03-05T14:07:09Z", std::nullopt},
        {"-2019-03-05T14:07:09Z", std::nullopt},      {"0-01-01T00:00:00Z", std::nullopt},
        {"2019-02-29T00:00:00Z", std::nullopt},       {"2019-03-05T24:00:00Z", std::nullopt},
        {"2019-03-05T14:60:00Z", std::nullopt},       {"2019-03-05T14:07:60Z", std::nullopt},
        {"1234567890-01-01T00:00:00Z", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Date> parsed = VTRDateFormatter::dateFromString(std::string(c.text));
        EXPECT_EQ(parsed, c.milliseconds ? std::optional<Date>(at(*c.milliseconds)) : std::nullopt);
    }
    EXPECT_EQ(VTRDateFormatter::dateFromString(std::nullopt), std::nullopt);
}

TEST(VTRDateFormatterTest, TheSharedInstanceIsOne) {
    EXPECT_EQ(&VTRDateFormatter::getSharedInstance(), &VTRDateFormatter::getSharedInstance());
}

}  // namespace
}  // namespace app::user
