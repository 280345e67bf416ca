/*
 * Tests the HTTP date text of QDTime. Parsing is checked for each accepted form down to its exact
 * seconds, and bad texts must be refused with the code and leading message of the first wrong
 * part. Further tests cover the 65-byte limit, formatting in UTC and in a set local zone, and
 * round trips from formatting back through parsing. Results are compared by code and by the start
 * of their text, so the location a result appends does not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

namespace {

// 1994-11-06 08:49:37 UTC, the example date of RFC 7231.
constexpr time_t kExampleSeconds = 784111777;

// The first line of a result's text without its location, or the whole text when it names none.
std::string firstMessage(const QDResult& result) {
    const std::string text = result.getText();
    return text.substr(0, text.find(" at , "));
}

TEST(QDTimeHttpDate, ParsesEveryAcceptedForm) {
    struct Case {
        const char* text;
        time_t seconds;
    };
    // A time without seconds takes 00, so 784111740 is the example less 37 s; two-digit year 70 is
    // 1970 but 69 is 2069; any date before 1970 gives 0; 23:59:60 becomes 23:59:59.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kExampleSeconds},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kExampleSeconds},
        {"Sun Nov  6 08:49:37 1994", kExampleSeconds},
        {"06 Nov 1994 08:49:37 gmt", kExampleSeconds},
        {"SUN, 06 NOV 1994 08:49:37 UTC", kExampleSeconds},
        {"Sun, 06 Nov 94 08:49:37 GMT", kExampleSeconds},
        {"Nov 6 08:49:37 1994", kExampleSeconds},
        {"06-Nov-1994 08:49:37 UT", kExampleSeconds},
        {" \t\r\nSun,06 Nov 1994 08:49:37 utc+00\r\n", kExampleSeconds},
        {"Sun, 06 Nov 1994 08:49:37 UTC+0", kExampleSeconds},
        {"06 Nov 1994 08:49 GMT", 784111740},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Wed, 31 Dec 1969 23:59:59 GMT", 0},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
        {"Thu, 29 Feb 1996 12:00:00 GMT", 825595200},
        {"Sun, 30 Nov 1997 00:00:00 GMT", 880848000},
        // A leap second counts as the second before it.
        {"Wed, 31 Dec 2008 23:59:60 GMT", 1230767999},
        {"06-Nov-70 08:49:37 GMT", 26729377},
        {"06-Nov-69 08:49:37 GMT", 3150953377},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        // The day name is not compared with the date.
        {"Mon, 06 Nov 1994 08:49:37 GMT", kExampleSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded with -1 so that the cases expecting 0 show the parser wrote the value.
        time_t seconds = -1;
        const QDResult result = QDTime::parseHttpDate(QDString(c.text), seconds);
        EXPECT_EQ(result.getCode(), QDError::eNoError) << result.getText();
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(QDTimeHttpDate, RefusesWhatIsWrongNamingTheField) {
    struct Case {
        const char* text;
        QDResultCode code;
        const char* message;
    };
    // Fields are checked in a fixed order (day, month, year, day within the month, hour, minutes,
    // seconds, zone), and the first wrong one is reported. A missing zone leaves an empty rest
    // that matches no zone name. 1900 is not a leap year, being divisible by 100 but not 400. The
    // asctime year 94x fails on its length before its digits.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37", QDError::eBadFormat, "Invalid timezone field"},
        {"Sun, 06 Nov 1994 08:49:37 PST", QDError::eBadFormat, "Invalid timezone field"},
        {"Sun, 06 Nov 1994 08:49:37 GMT+1", QDError::eBadFormat, "Invalid timezone field"},
        {"Sun, 32 Nov 1994 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        {"Sun, 00 Nov 1994 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        // No day past the month's end rolls over into the next month.
        {"Mon, 31 Nov 1997 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        {"Sat, 29 Feb 1997 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        {"Thu, 29 Feb 1900 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        {"Sun, 31 Feb 1994 00:00:00 GMT", QDError::eBadFormat, "Invalid day field"},
        {"31-Apr-94 08:49:37 GMT", QDError::eBadFormat, "Invalid day field"},
        {"Sun, 006 Nov 1994 08:49:37 GMT", QDError::eBadFormat, "Day field too long"},
        {"Sun, 6x Nov 1994 08:49:37 GMT", QDError::eBadFormat, "Non-digit encountered in day field"},
        {"Sun, 06 Noe 1994 08:49:37 GMT", QDError::eBadFormat, "Invalid month field"},
        {"Sun, 06 November 1994 08:49:37 GMT", QDError::eBadFormat, "Invalid month field"},
        {"Sun, 06 Nov 199 08:49:37 GMT", QDError::eBadFormat, "Year field not 2 or 4 characters long"},
        {"Sun, 06 Nov 19x4 08:49:37 GMT", QDError::eBadFormat, "Non-digit encountered in year field"},
        {"Sun, 06 Nov 1994 24:00:00 GMT", QDError::eBadFormat, "Invalid hour field"},
        {"Sun, 06 Nov 1994 008:49:37 GMT", QDError::eBadFormat, "Hour field too long"},
        {"Sun, 06 Nov 1994 +8:49:37 GMT", QDError::eBadFormat, "Non-digit encountered in hour field"},
        {"Sun, 06 Nov 1994 08:60:37 GMT", QDError::eBadFormat, "Invalid minutes field"},
        {"Sun, 06 Nov 1994 08:490:37 GMT", QDError::eBadFormat, "Minutes field too long"},
        {"Sun, 06 Nov 1994 08:4x:37 GMT", QDError::eBadFormat, "Non-digit encountered in minutes field"},
        {"Sun, 06 Nov 1994 08:49:60 GMT", QDError::eBadFormat, "Invalid seconds field"},
        {"Sun, 06 Nov 1994 23:58:60 GMT", QDError::eBadFormat, "Invalid seconds field"},
        {"Sun, 06 Nov 1994 23:59:61 GMT", QDError::eBadFormat, "Invalid seconds field"},
        {"Sun, 06 Nov 1994 08:49:370 GMT", QDError::eBadFormat, "Seconds field too long"},
        {"Sun, 06 Nov 1994 08:49:3- GMT", QDError::eBadFormat, "Non-digit encountered in seconds field"},
        {"Sun, 06 Nov 1994 0849 GMT", QDError::eBadFormat, "Bad time of day"},
        // A time of day without ":" is refused before any field is checked.
        {"Sun, 32 Noe 1994 0849 GMT", QDError::eBadFormat, "Bad time of day"},
        {"Noe 32 0849 94x", QDError::eBadFormat, "Bad time of day"},
        {"Sunday, 06-Nov 08:49:37 GMT", QDError::eBadFormat, "Missing year in RFC850 format"},
        {"Sun Nov 6 08:49:37 94x", QDError::eBadFormat, "Year field not 2 or 4 characters long"},
        // A missing part is the token reader's "no more tokens", handed up.
        {"", QDError::eNotFound, "Error returned"},
        {"Sun,", QDError::eNotFound, "Error returned"},
        {"Sun, 06 Nov", QDError::eNotFound, "Error returned"},
        {"Sun Nov 6", QDError::eNotFound, "Error returned"},
        {"Sun, 06 Nov 1994", QDError::eNotFound, "Error returned"},
        // An empty number field fails in the number conversion.
        {"Sun, 06 Nov 1994 :49:37 GMT", QDError::eBadFormat, "String \"\" not a number in , "},
        {"Sun, 06 Nov 1994 08:49: GMT", QDError::eBadFormat, "String \"\" not a number in , "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded so that the check below proves a failing parse leaves seconds untouched.
        time_t seconds = 12345;
        const QDResult result = QDTime::parseHttpDate(QDString(c.text), seconds);
        EXPECT_EQ(result.getCode(), c.code);
        // rfind at 0 tests that the expected message begins the first line; the conversion
        // messages are matched only up to the text they share.
        EXPECT_EQ(firstMessage(result).rfind(c.message, 0), 0u) << result.getText();
        EXPECT_EQ(seconds, 12345);
    }
}

TEST(QDTimeHttpDate, RefusesTextsOf65BytesOrMore) {
    // 29 date bytes, 35 spaces and a closing x make 65; the x stops trimming, so the length check
    // refuses it before any parsing.
    const std::string longest = "Sun, 06 Nov 1994 08:49:37 GMT" + std::string(64 - 29, ' ') + "x";
    ASSERT_EQ(longest.size(), 65u);
    time_t seconds = 0;
    QDResult result = QDTime::parseHttpDate(QDString(longest), seconds);
    EXPECT_EQ(result.getCode(), QDError::eTooLong);
    EXPECT_EQ(firstMessage(result), "Time string too long");

    // Trimmed first: blanks around a valid date do not count.
    const std::string padded = std::string(40, ' ') + "Sun, 06 Nov 1994 08:49:37 GMT" + std::string(40, '\t');
    // 109 bytes before trimming, 29 after, so the limit applies to the trimmed text.
    result = QDTime::parseHttpDate(QDString(padded), seconds);
    EXPECT_EQ(result.getCode(), QDError::eNoError);
    EXPECT_EQ(seconds, kExampleSeconds);
}

TEST(QDTimeHttpDate, FormatsInUtc) {
    QDString text;
    ASSERT_EQ(QDTime::formatHttpDate(kExampleSeconds, false, text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(text.getLength(), 29u);

    // Time 0 breaks down to the first second of 1970.
    ASSERT_EQ(QDTime::formatHttpDate(0, false, text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "Thu, 01 Jan 1970 00:00:00 GMT");
}

TEST(QDTimeHttpDate, FormatsInLocalTimeWithItsOffset) {
    const char* saved = std::getenv("TZ");
    // Copied first, because setenv may replace the string that saved points into.
    const std::string previous = saved != nullptr ? saved : "";
    // In POSIX TZ syntax, XYZ-1 is a zone named XYZ one hour east of UTC, so 08:49:37 UTC reads
    // 09:49:37 with offset +0100.
    setenv("TZ", "XYZ-1", 1);
    tzset();
    QDString text;
    const QDResult result = QDTime::formatHttpDate(kExampleSeconds, true, text);
    // The zone is restored, and tzset run again, before any assertion can end the test early.
    if (saved != nullptr) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ASSERT_EQ(result.getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "Sun, 06 Nov 1994 09:49:37 +0100");
}

TEST(QDTimeHttpDate, FormattedDatesParseBack) {
    // The values include the first second after 1970, 29 February 2000 and the last second before
    // 2100, each of which must format with a four-digit year and parse back to the same count.
    for (const time_t seconds : {time_t{1}, kExampleSeconds, time_t{951782400}, time_t{4102444799}}) {
        SCOPED_TRACE(seconds);
        QDString text;
        ASSERT_EQ(QDTime::formatHttpDate(seconds, false, text).getCode(), QDError::eNoError);
        time_t parsed = 0;
        ASSERT_EQ(QDTime::parseHttpDate(text, parsed).getCode(), QDError::eNoError) << text.c_str();
        EXPECT_EQ(parsed, seconds);
    }

    QDString now;
    ASSERT_EQ(QDTime::formatHttpDate(now, false).getCode(), QDError::eNoError);
    time_t parsed = 0;
    ASSERT_EQ(QDTime::parseHttpDate(now, parsed).getCode(), QDError::eNoError) << now.c_str();
    // A lower bound on the current wall-clock time, so a text built from 0 or from a failed
    // reading would fail.
    EXPECT_GT(parsed, 1600000000);
}

// INT64_MAX seconds is too far from 1970 for gmtime_r to break down into a date, so formatting
// fails with eBadParameter and empties the text, which starts non-empty to show it.
TEST(QDTimeHttpDate, TimeBeyondTheCalendarIsRefused) {
    QDString text("old");
    const QDResult result = QDTime::formatHttpDate(static_cast<time_t>(INT64_MAX), false, text);
    EXPECT_EQ(result.getCode(), QDError::eBadParameter);
    EXPECT_STREQ(text.c_str(), "");
}

}  // namespace
