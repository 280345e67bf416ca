#include "qdrt/log/QDLogFormatter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "qdrt/log/QDLogData.h"
#include "qdrt/log/QDLogger.h"

namespace {

class QDLogFormatterTest : public ::testing::Test {
protected:
    // Restores the logger's starting values, debug lines off and thread names shown, so a test
    // that changes them cannot change the outcome of the next one.
    void TearDown() override {
        QDLogger::setDebugEnabled(false);
        QDLogger::setThreadNamesShown(true);
    }

    // Checks the returned code against expected and hands back whatever text the line holds, so
    // that refused records can be compared as well.
    std::string format(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                       const char* function, const char* component, const char* message,
                       QDResultCode expected = QDError::eNoError) {
        QDShortString line;
        EXPECT_EQ(
            mFormatter.format(level, timeStamp, processName, threadName, function, component, message, line),
            expected);
        return line.c_str();
    }

    QDLogFormatter mFormatter;
};

TEST_F(QDLogFormatterTest, TimeStampIsUtcMinusEightHours) {
    struct Case {
        time_t seconds;
        suseconds_t microseconds;
        const char* stamp;
    };
    const Case cases[] = {
        // 2024-03-01 00:30:00 UTC: the day, the month and a leap day all roll back.
        {1709253000, 0, "2024-02-29 16:30:00.000 PST"},
        // 2023-03-01 00:30:00 UTC: no leap day.
        {1677630600, 0, "2023-02-28 16:30:00.000 PST"},
        // 2024-01-01 07:59:59.999999 UTC: the year rolls back; milliseconds are cut, not rounded.
        {1704095999, 999999, "2023-12-31 23:59:59.999 PST"},
        // 2024-01-01 08:00:00.001 UTC.
        {1704096000, 1000, "2024-01-01 00:00:00.001 PST"},
        // 2024-07-01 12:00:00 UTC: no daylight saving, ever.
        {1719835200, 0, "2024-07-01 04:00:00.000 PST"},
        {0, 0, "1969-12-31 16:00:00.000 PST"},
        // A year below 1000 is padded to four digits, one above 9999 keeps all of its digits.
        {-30641731200, 0, "0999-01-01 00:00:00.000 PST"},
        {327417008887, 42999, "12345-06-07 09:08:07.042 PST"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.stamp);
        QDShortString stamp;
        // The seconds are shifted eight hours back and converted with gmtime_r, so the stamp does
        // not depend on the machine's zone.
        EXPECT_TRUE(QDLogFormatter::formatTimeStamp(timeval{test.seconds, test.microseconds}, stamp));
        EXPECT_STREQ(stamp.c_str(), test.stamp);
    }
}

TEST_F(QDLogFormatterTest, CurrentTimeStampHasTheStampLayout) {
    QDShortString stamp;
    EXPECT_EQ(mFormatter.timeStamp(stamp), QDError::eNoError);
    // Only the layout is checked, since the clock differs on every run; the pattern assumes a
    // four-digit year.
    EXPECT_TRUE(std::regex_match(stamp.c_str(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} PST)")))
        << stamp.c_str();
}

TEST_F(QDLogFormatterTest, LevelPrefixes) {
    struct Case {
        int32_t level;
        bool makesLine;
        const char* prefix;
    };
    // A refused level leaves prefix untouched, and level -1 succeeds without writing anything.
    const Case cases[] = {
        {-1, true, ""},   {0, true, "d: "}, {1, true, "i: "},       {2, true, "W: "},
        {3, true, "E: "}, {4, false, ""},   {5, true, "s: "},       {6, true, "C: "},
        {7, false, ""},   {-2, false, ""},  {INT32_MIN, false, ""}, {INT32_MAX, false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        QDShortString prefix;
        EXPECT_EQ(mFormatter.levelPrefix(test.level, prefix), test.makesLine);
        EXPECT_STREQ(prefix.c_str(), test.prefix);
    }
}

TEST_F(QDLogFormatterTest, LineLayout) {
    EXPECT_EQ(format(3, "2024-02-29 16:30:00.000 PST", "proc", "worker", "Fn()", "Comp", "went wrong"),
              "2024-02-29 16:30:00.000 PST E: [proc] <worker> {Comp} Fn() - went wrong");
    // Every part that is null or empty is left out with its brackets.
    EXPECT_EQ(format(1, nullptr, "", nullptr, "", nullptr, "just this"), "i: just this");
    // Level -1 has no prefix, so the stamp is followed directly by the thread part.
    EXPECT_EQ(format(-1, "ts", nullptr, "t", nullptr, nullptr, "no prefix"), "ts <t> no prefix");
    EXPECT_EQ(format(5, "ts", "p", nullptr, nullptr, nullptr, "stats"), "ts s: [p] stats");
}

TEST_F(QDLogFormatterTest, RecordsWithoutLine) {
    // Level 0 is refused by format itself while debug is off; levels 4 and 7 get past that check
    // but fail in levelPrefix, so compose builds nothing.
    EXPECT_EQ(format(0, "ts", "p", "t", "f", "c", "debug", QDError::eIncomplete), "");
    EXPECT_EQ(format(4, "ts", "p", "t", "f", "c", "level four", QDError::eIncomplete), "");
    EXPECT_EQ(format(7, "ts", "p", "t", "f", "c", "beyond", QDError::eIncomplete), "");
    // TearDown switches debug off again.
    QDLogger::setDebugEnabled(true);
    EXPECT_EQ(format(0, "ts", "p", "t", "f", "c", "debug"), "ts d: [p] <t> {c} f - debug");
}

TEST_F(QDLogFormatterTest, HiddenThreadNames) {
    // format passes no thread name on to compose, so "<t>" disappears although it was given.
    QDLogger::setThreadNamesShown(false);
    EXPECT_EQ(format(2, "ts", "p", "t", nullptr, nullptr, "m"), "ts W: [p] m");
}

TEST_F(QDLogFormatterTest, LongMessageIsCutToTheLineLimit) {
    std::string message(70000, 'x');
    std::string line = format(3, "ts", "p", nullptr, nullptr, nullptr, message.c_str());
    // "ts E: [p] " takes 10 characters, leaving room for 65523 of the 70000 x's: 10 + 65523 =
    // 65533.
    ASSERT_EQ(line.size(), 65533u);
    EXPECT_EQ(line.substr(0, 12), "ts E: [p] xx");
}

TEST_F(QDLogFormatterTest, FormatsARecord) {
    // The record overload forwards each field's text, so the result matches the layout of the
    // argument form.
    QDLogData record(2, "ts", "p", "t", "f", "c", "m");
    QDShortString line;
    EXPECT_EQ(mFormatter.format(record, line), QDError::eNoError);
    EXPECT_STREQ(line.c_str(), "ts W: [p] <t> {c} f - m");
}

}  // namespace
