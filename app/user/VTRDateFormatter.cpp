#include "app/user/VTRDateFormatter.h"

#include <cstdio>

#include "platform/clock/UtcCalendar.h"

namespace app::user {

namespace {

constexpr size_t kMaxYearDigits = 9;
// What follows the year: "-MM-ddTHH:mm:ssZ", d standing for a digit.
constexpr char kAfterYear[] = "-dd-ddTdd:dd:ddZ";
constexpr size_t kAfterYearLength = sizeof(kAfterYear) - 1;

int twoDigits(const char* text) {
    return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

const VTRDateFormatter& VTRDateFormatter::getSharedInstance() {
    static const VTRDateFormatter shared;
    return shared;
}

std::optional<std::string> VTRDateFormatter::stringFromDate(const std::optional<Date>& date) {
    if (!date) {
        return std::nullopt;
    }
    return getSharedInstance().format(*date);
}

std::optional<Date> VTRDateFormatter::dateFromString(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return getSharedInstance().parse(*text);
}

std::optional<std::string> VTRDateFormatter::format(Date date) const {
    const platform::clock::UtcFields fields = platform::clock::utcFields(date.time_since_epoch().count());
    if (fields.year < 1) {
        return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(fields.year),
                  fields.month, fields.day, fields.hour, fields.minute, fields.second);
    return std::string(text);
}

std::optional<Date> VTRDateFormatter::parse(const std::string& text) const {
    size_t yearDigits = 0;
    while (yearDigits < text.size() && text[yearDigits] >= '0' && text[yearDigits] <= '9') {
        ++yearDigits;
    }
    if (yearDigits == 0 || yearDigits > kMaxYearDigits || text.size() != yearDigits + kAfterYearLength) {
        return std::nullopt;
    }
    const char* rest = text.c_str() + yearDigits;
    for (size_t i = 0; i < kAfterYearLength; ++i) {
        const bool digit = rest[i] >= '0' && rest[i] <= '9';
        if (kAfterYear[i] == 'd' ? !digit : rest[i] != kAfterYear[i]) {
            return std::nullopt;
        }
    }
    platform::clock::UtcFields fields;
    fields.year = std::stoll(text.substr(0, yearDigits));
    fields.month = twoDigits(rest + 1);
    fields.day = twoDigits(rest + 4);
    fields.hour = twoDigits(rest + 7);
    fields.minute = twoDigits(rest + 10);
    fields.second = twoDigits(rest + 13);
    const std::optional<int64_t> moment = platform::clock::utcMilliseconds(fields);
    if (fields.year < 1 || !moment) {
        return std::nullopt;
    }
    return Date(std::chrono::milliseconds(*moment));
}

}  // namespace app::user
