// The HTTP date text of QDTime: formatting and parsing.
#include <locale.h>
#include <cctype>
#include <clocale>
#include <cstring>
#include <ctime>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

namespace {

// Room for any date strftime makes of a broken-down time (the longest, with a ten-digit negative
// year, is 39 bytes).
constexpr size_t kFormatBufferSize = 64;
// A date text of this many bytes or more, after trimming, is refused before it is parsed.
constexpr size_t kMaxDateLength = 65;

constexpr const char kUtcFormat[] = "%a, %d %b %Y %H:%M:%S GMT";
constexpr const char kLocalFormat[] = "%a, %d %b %Y %H:%M:%S %z";
constexpr const char kTokenDelimiters[] = " \t,";

// Lower-case, as the text is lower-cased before it is matched.
constexpr const char* kDayNames[][2] = {{"sun", "sunday"},    {"mon", "monday"},   {"tue", "tuesday"},
                                        {"wed", "wednesday"}, {"thu", "thursday"}, {"fri", "friday"},
                                        {"sat", "saturday"}};
constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* kZoneNames[] = {"gmt", "ut", "utc", "utc+0", "utc+00"};

// The second a leap second adds to 23:59.
constexpr int32_t kLeapSecond = 60;

// Two-digit years above this are 19xx, the others 20xx.
constexpr int32_t kLastTwoDigitYearOf1900s = 69;

// The "C" locale, so that day and month names are English whatever locale the process has set.
// Created once and kept for the life of the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale != static_cast<locale_t>(nullptr) ? locale : LC_GLOBAL_LOCALE;
}

bool isDayName(const QDString& token) {
    for (const auto& names : kDayNames) {
        if (token == names[0] || token == names[1]) {
            return true;
        }
    }
    return false;
}

bool isAllDigits(const QDString& field) {
    for (const char* c = field.c_str(); *c != '\0'; ++c) {
        if (std::isdigit(static_cast<unsigned char>(*c)) == 0) {
            return false;
        }
    }
    return true;
}

// The texts of one number field's failures.
struct FieldTexts {
    const char* tooLong;
    const char* nonDigit;
};

// A field of at most two decimal digits; an empty field fails in the number conversion.
QDResult readTwoDigits(const QDString& field, const FieldTexts& texts, int32_t& value) {
    if (field.getLength() > 2) {
        return QDResult(QDError::eBadFormat, texts.tooLong, QD_LOCATION);
    }
    if (!isAllDigits(field)) {
        return QDResult(QDError::eBadFormat, texts.nonDigit, QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(field.toInt32(value, 10));
    return QDError::eNoError;
}

// The trimmed text from position to the end.
QDString restOf(const QDString& text, size_t position) {
    QDString rest = text.substr(position, QDString::npos);
    (void)rest.trim();  // trimming with the built-in set cannot fail
    return rest;
}

// The fields of a date, as text, before they are checked.
struct DateFields {
    QDString day;
    QDString month;
    QDString year;
    QDString hours;
    QDString minutes;
    QDString seconds;
    QDString zone;
};

// "hh:mm:ss" or "hh:mm" (seconds "00") into its fields; a time without ":" is refused before any
// field of the date is checked.
QDResult splitTimeOfDay(const QDString& timeOfDay, DateFields& fields) {
    const size_t firstColon = timeOfDay.find(":", 0);
    if (firstColon == QDString::npos) {
        return QDResult(QDError::eBadFormat, "Bad time of day", QD_LOCATION);
    }
    const size_t secondColon = timeOfDay.find(":", firstColon + 1);
    fields.hours = timeOfDay.substr(0, firstColon);
    if (secondColon == QDString::npos) {
        fields.minutes = timeOfDay.substr(firstColon + 1, QDString::npos);
        fields.seconds = "00";
    } else {
        fields.minutes = timeOfDay.substr(firstColon + 1, secondColon - firstColon - 1);
        fields.seconds = timeOfDay.substr(secondColon + 1, QDString::npos);
    }
    return QDError::eNoError;
}

// Splits the date into its fields after the day name (if any): the asctime form when the first
// token does not begin with a digit, the RFC 850 form when it holds a "-", else the RFC 1123 form.
QDResult splitDate(const QDString& date, DateFields& fields) {
    size_t position = 0;
    QDString token;
    QD_RETURN_IF_ERROR(date.getNextToken(token, position, kTokenDelimiters));
    // The day name carries nothing the date does not say; it is never compared with the date.
    if (isDayName(token)) {
        QD_RETURN_IF_ERROR(date.getNextToken(token, position, kTokenDelimiters));
    }

    if (std::isdigit(static_cast<unsigned char>(token.charAt(0))) == 0) {
        fields.month = token;
        QDString timeOfDay;
        QD_RETURN_IF_ERROR(date.getNextToken(fields.day, position, kTokenDelimiters));
        QD_RETURN_IF_ERROR(date.getNextToken(timeOfDay, position, kTokenDelimiters));
        fields.year = restOf(date, position);
        fields.zone = "gmt";
        QD_RETURN_IF_ERROR(splitTimeOfDay(timeOfDay, fields));
        return QDError::eNoError;
    }

    const size_t firstDash = token.find("-", 0);
    if (firstDash == QDString::npos) {
        fields.day = token;
        QD_RETURN_IF_ERROR(date.getNextToken(fields.month, position, kTokenDelimiters));
        QD_RETURN_IF_ERROR(date.getNextToken(fields.year, position, kTokenDelimiters));
    } else {
        const size_t secondDash = token.find("-", firstDash + 1);
        if (secondDash == QDString::npos) {
            return QDResult(QDError::eBadFormat, "Missing year in RFC850 format", QD_LOCATION);
        }
        fields.day = token.substr(0, firstDash);
        fields.month = token.substr(firstDash + 1, secondDash - firstDash - 1);
        fields.year = token.substr(secondDash + 1, QDString::npos);
    }
    QDString timeOfDay;
    QD_RETURN_IF_ERROR(date.getNextToken(timeOfDay, position, kTokenDelimiters));
    fields.zone = restOf(date, position);
    QD_RETURN_IF_ERROR(splitTimeOfDay(timeOfDay, fields));
    return QDError::eNoError;
}

QDResult readDay(const QDString& field, int32_t& day) {
    QD_RETURN_IF_ERROR(
        readTwoDigits(field, {"Day field too long", "Non-digit encountered in day field"}, day));
    if (day == 0 || day > 31) {
        return QDResult(QDError::eBadFormat, "Invalid day field", QD_LOCATION);
    }
    return QDError::eNoError;
}

// The month as 0 to 11.
QDResult readMonth(const QDString& field, int32_t& month) {
    for (int32_t i = 0; i < 12; ++i) {
        if (field == kMonthNames[i]) {
            month = i;
            return QDError::eNoError;
        }
    }
    return QDResult(QDError::eBadFormat, "Invalid month field", QD_LOCATION);
}

bool isLeapYear(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A day past the end of its month is refused: the conversion would roll it over into the next month.
QDResult checkDayOfMonth(int32_t day, int32_t month, int32_t year) {
    constexpr int32_t kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int32_t length = month == 1 && isLeapYear(year) ? 29 : kMonthLengths[month];
    if (day > length) {
        return QDResult(QDError::eBadFormat, "Invalid day field", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult readYear(const QDString& field, int32_t& year) {
    const uint64_t length = field.getLength();
    if (length != 2 && length != 4) {
        return QDResult(QDError::eBadFormat, "Year field not 2 or 4 characters long", QD_LOCATION);
    }
    if (!isAllDigits(field)) {
        return QDResult(QDError::eBadFormat, "Non-digit encountered in year field", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(field.toInt32(year, 10));
    if (length == 2) {
        year += year > kLastTwoDigitYearOf1900s ? 1900 : 2000;
    }
    return QDError::eNoError;
}

// The hour, minutes and seconds fields into tm.
QDResult readTimeOfDay(const DateFields& fields, tm& parts) {
    QD_RETURN_IF_ERROR(readTwoDigits(
        fields.hours, {"Hour field too long", "Non-digit encountered in hour field"}, parts.tm_hour));
    if (parts.tm_hour >= 24) {
        return QDResult(QDError::eBadFormat, "Invalid hour field", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(readTwoDigits(
        fields.minutes, {"Minutes field too long", "Non-digit encountered in minutes field"}, parts.tm_min));
    if (parts.tm_min >= 60) {
        return QDResult(QDError::eBadFormat, "Invalid minutes field", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(readTwoDigits(
        fields.seconds, {"Seconds field too long", "Non-digit encountered in seconds field"}, parts.tm_sec));
    // A leap second, which only 23:59 can have, is taken as the second before it: time_t has no room for it.
    if (parts.tm_sec == kLeapSecond && parts.tm_hour == 23 && parts.tm_min == 59) {
        parts.tm_sec = kLeapSecond - 1;
    }
    if (parts.tm_sec >= 60) {
        return QDResult(QDError::eBadFormat, "Invalid seconds field", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult checkZone(const QDString& zone) {
    for (const char* name : kZoneNames) {
        if (zone == name) {
            return QDError::eNoError;
        }
    }
    return QDResult(QDError::eBadFormat, "Invalid timezone field", QD_LOCATION);
}

}  // namespace

QDResult QDTime::formatHttpDate(QDString& out, bool local) {
    return formatHttpDate(static_cast<time_t>(getTimeSeconds()), local, out);
}

QDResult QDTime::formatHttpDate(time_t seconds, bool local, QDString& out) {
    tm parts{};
    const bool brokenDown =
        local ? localtime_r(&seconds, &parts) != nullptr : gmtime_r(&seconds, &parts) != nullptr;
    if (!brokenDown) {
        out.setEmpty();
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    char* buffer = out.getWritableBuffer(kFormatBufferSize);
    if (out.getNumBytesAllocated() < kFormatBufferSize) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    // strftime_l answers 0, with the buffer undefined, for a text that does not fit.
    const size_t length =
        strftime_l(buffer, kFormatBufferSize, local ? kLocalFormat : kUtcFormat, &parts, cLocale());
    buffer[length] = '\0';
    out.releaseWritableBuffer(length);
    return QDError::eNoError;
}

QDResult QDTime::parseHttpDate(const QDString& text, time_t& seconds) {
    QDString date(text);
    (void)date.trim();     // trimming with the built-in set cannot fail
    (void)date.toLower();  // nor can case mapping
    if (date.getLength() >= kMaxDateLength) {
        return QDResult(QDError::eTooLong, "Time string too long", QD_LOCATION);
    }

    DateFields fields;
    QD_RETURN_IF_ERROR(splitDate(date, fields));
    tm parts{};
    int32_t year = 0;
    QD_RETURN_IF_ERROR(readDay(fields.day, parts.tm_mday));
    QD_RETURN_IF_ERROR(readMonth(fields.month, parts.tm_mon));
    QD_RETURN_IF_ERROR(readYear(fields.year, year));
    QD_RETURN_IF_ERROR(checkDayOfMonth(parts.tm_mday, parts.tm_mon, year));
    QD_RETURN_IF_ERROR(readTimeOfDay(fields, parts));
    QD_RETURN_IF_ERROR(checkZone(fields.zone));

    if (year <= 1969) {
        seconds = 0;
        return QDError::eNoError;
    }
    parts.tm_year = year - 1900;
    const time_t converted = timegm(&parts);
    if (converted == static_cast<time_t>(-1)) {
        return QDResult(QDError::eBadFormat, "Failed to convert time to seconds", QD_LOCATION);
    }
    seconds = converted;
    return QDError::eNoError;
}
