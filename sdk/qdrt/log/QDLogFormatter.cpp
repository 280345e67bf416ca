#include "qdrt/log/QDLogFormatter.h"

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <limits>

#include "qdrt/log/QDLogData.h"
#include "qdrt/log/QDLogger.h"

namespace {

// Every stamp is UTC minus eight hours, whatever the local zone and daylight saving.
constexpr time_t kPstOffsetSeconds = 8 * 60 * 60;

// Indexed by level 0..6; level 4 has no prefix and makes no line.
constexpr const char* kLevelPrefixes[] = {"d: ", "i: ", "W: ", "E: ", nullptr, "s: ", "C: "};

// Seven fields of at most ten digits each, their six separators and the zone.
constexpr size_t kStampCapacity = 7 * 10 + 6 + 4;

// Writes value in decimal at out, zero-padded to at least width digits (width at most 10), and
// answers the end of what it wrote.
char* appendDecimal(char* out, unsigned value, int width) {
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width) {
        reversed[count++] = '0';
    }
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

bool isPresent(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Appends the pieces as one unit: all of them when they fit in the text's limit, none otherwise, so a part
// never appears without its brackets.
void appendPart(QDShortString& line, std::initializer_list<const char*> pieces) {
    size_t total = line.length();
    for (const char* piece : pieces) {
        total += strlen(piece);
    }
    if (total > QDShortString::kMaxLength) {
        return;
    }
    for (const char* piece : pieces) {
        if (!line.append(piece, static_cast<uint16_t>(strlen(piece)))) {
            return;
        }
    }
}

}  // namespace

QDResultCode QDLogFormatter::timeStamp(QDShortString& out) {
    timeval now{};
    gettimeofday(&now, nullptr);
    return formatTimeStamp(now, out) ? QDError::eNoError : QDError::eIncomplete;
}

QDResultCode QDLogFormatter::format(int32_t level, const char* timeStamp, const char* processName,
                                    const char* threadName, const char* function, const char* component,
                                    const char* message, QDShortString& line) {
    if (level == 0 && !QDLogger::isDebugEnabled()) {
        return QDError::eIncomplete;
    }
    const char* shownThreadName = QDLogger::isThreadNamesShown() ? threadName : nullptr;
    return compose(level, timeStamp, processName, shownThreadName, function, component, message, line)
               ? QDError::eNoError
               : QDError::eIncomplete;
}

QDResultCode QDLogFormatter::format(const QDLogData& record, QDShortString& line) {
    return format(static_cast<int32_t>(record.level), record.timeStamp.c_str(), record.processName.c_str(),
                  record.threadName.c_str(), record.function.c_str(), record.component.c_str(),
                  record.message.c_str(), line);
}

bool QDLogFormatter::levelPrefix(int32_t level, QDShortString& line) {
    if (level == -1) {
        return true;
    }
    if (level < 0 || level > 6 || kLevelPrefixes[level] == nullptr) {
        return false;
    }
    appendPart(line, {kLevelPrefixes[level]});
    return !line.isEmpty();
}

bool QDLogFormatter::compose(int32_t level, const char* timeStamp, const char* processName,
                             const char* threadName, const char* function, const char* component,
                             const char* message, QDShortString& line) {
    QDShortString prefix;
    if (!levelPrefix(level, prefix)) {
        return false;
    }
    if (isPresent(timeStamp)) {
        appendPart(line, {timeStamp, " "});
    }
    if (!prefix.isEmpty()) {
        appendPart(line, {prefix.c_str()});
    }
    if (isPresent(processName)) {
        appendPart(line, {"[", processName, "] "});
    }
    if (isPresent(threadName)) {
        appendPart(line, {"<", threadName, "> "});
    }
    if (isPresent(component)) {
        appendPart(line, {"{", component, "} "});
    }
    if (isPresent(function)) {
        appendPart(line, {function, " - "});
    }
    if (isPresent(message) && line.length() < kMaxLineLength) {
        size_t room = kMaxLineLength - line.length();
        // Only a refused allocation fails here; the line then goes out without its message.
        (void)line.append(message, static_cast<uint16_t>(strnlen(message, room)));
    }
    return !line.isEmpty();
}

bool QDLogFormatter::formatTimeStamp(const timeval& time, QDShortString& out) {
    out.clear();
    if (time.tv_sec < std::numeric_limits<time_t>::min() + kPstOffsetSeconds) {
        return false;
    }
    time_t shifted = time.tv_sec - kPstOffsetSeconds;
    tm parts{};
    if (gmtime_r(&shifted, &parts) == nullptr) {
        return false;
    }
    // Every record is stamped, so the digits are written here rather than by snprintf, which costs
    // several times more; the text is the same as "%04u-%02u-%02u %02u:%02u:%02u.%03u PST".
    char text[kStampCapacity];
    char* end = appendDecimal(text, static_cast<unsigned>(parts.tm_year + 1900), 4);
    *end++ = '-';
    end = appendDecimal(end, static_cast<unsigned>(parts.tm_mon + 1), 2);
    *end++ = '-';
    end = appendDecimal(end, static_cast<unsigned>(parts.tm_mday), 2);
    *end++ = ' ';
    end = appendDecimal(end, static_cast<unsigned>(parts.tm_hour), 2);
    *end++ = ':';
    end = appendDecimal(end, static_cast<unsigned>(parts.tm_min), 2);
    *end++ = ':';
    end = appendDecimal(end, static_cast<unsigned>(parts.tm_sec), 2);
    *end++ = '.';
    end = appendDecimal(end, static_cast<unsigned>(time.tv_usec / 1000), 3);
    constexpr char kZone[] = " PST";
    std::memcpy(end, kZone, sizeof(kZone) - 1);
    end += sizeof(kZone) - 1;
    return out.assign(text, static_cast<uint16_t>(end - text));
}
