/*
 * Checks QDFileTime against the C library's calendar conversion with the time zone fixed to UTC.
 * It covers a round trip from calendar fields to seconds and back through every getter, the field
 * range checks of setLocalTime, and ordering and copying of the plain seconds value. The fixture
 * sets TZ before each test and restores or unsets it afterwards, calling tzset each time so the C
 * library reads the zone again.
 */
#include "qdrt/file/QDFileTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Runs the test in a fixed time zone, so that local times are known.
class QDFileTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier zone is kept so TearDown can put it back; the optional tells an unset TZ
        // apart from one set to any value.
        if (const char* zone = std::getenv("TZ")) {
            oldZone_ = zone;
        }
        // The third argument 1 overwrites a TZ already present; UTC has no daylight saving, so the
        // expected seconds below do not depend on the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (oldZone_) {
            setenv("TZ", oldZone_->c_str(), 1);
        } else {
            // TZ was not set before the test, so it is removed rather than left as UTC.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> oldZone_;
};

TEST_F(QDFileTimeTest, LocalTimeRoundTrip) {
    QDFileTime time;
    EXPECT_EQ(time.getTime(), 0);
    // In UTC the local fields are the UTC fields, so the seconds are fixed wherever the test runs.
    ASSERT_EQ(time.setLocalTime(2019, 8, 27, 13, 45, 30).getCode(), QDError::eNoError);
    EXPECT_EQ(time.getTime(), 1566913530);

    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ASSERT_EQ(time.getLocalTime(year, month, day, hour, minute, second).getCode(), QDError::eNoError);
    EXPECT_EQ(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                  std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second),
              "2019-8-27 13:45:30");
    uint32_t same[6] = {};
    ASSERT_EQ(time.getLocalDateTime(same[0], same[1], same[2], same[3], same[4], same[5]).getCode(),
              QDError::eNoError);
    EXPECT_EQ(same[0], 2019u);
    EXPECT_EQ(same[5], 30u);
    ASSERT_EQ(time.getLocalDate(year, month, day).getCode(), QDError::eNoError);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20190827u);
    ASSERT_EQ(time.getLocalTimeOfDay(hour, minute, second).getCode(), QDError::eNoError);
    EXPECT_EQ(hour * 10000 + minute * 100 + second, 134530u);
}

TEST_F(QDFileTimeTest, LocalTimeChecksItsFields) {
    struct Case {
        int32_t year;
        uint32_t month, day, hour, minute, second;
    };
    // Each case puts exactly one field just outside its range, the year 1899 being the one below
    // the lower limit.
    const Case cases[] = {
        {2019, 13, 1, 0, 0, 0}, {1899, 12, 31, 0, 0, 0}, {2019, 0, 1, 0, 0, 0},  {2019, 1, 0, 0, 0, 0},
        {2019, 1, 32, 0, 0, 0}, {2019, 1, 1, 24, 0, 0},  {2019, 1, 1, 0, 60, 0}, {2019, 1, 1, 0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day));
        QDFileTime time;
        // A known value is set first, so its surviving the failed setLocalTime shows the time is
        // set only on success.
        ASSERT_EQ(time.setTime(77).getCode(), QDError::eNoError);
        EXPECT_EQ(time.setLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second).getCode(),
                  QDError::eBadParameter);
        EXPECT_EQ(time.getTime(), 77);
    }
}

// The comparisons use the signed seconds, so a time before the epoch such as -5 orders below 5.
TEST_F(QDFileTimeTest, ComparesAsSignedSeconds) {
    QDFileTime before;
    QDFileTime after;
    ASSERT_EQ(before.setTime(-5).getCode(), QDError::eNoError);
    ASSERT_EQ(after.setTime(5).getCode(), QDError::eNoError);
    EXPECT_TRUE(before < after);
    EXPECT_TRUE(after > before);
    EXPECT_FALSE(after < before);
    EXPECT_TRUE(before != after);
    QDFileTime copy(after);
    EXPECT_TRUE(copy == after);
    copy = before;
    EXPECT_TRUE(copy == before);
}

}  // namespace
