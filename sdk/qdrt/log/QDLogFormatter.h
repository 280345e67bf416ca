// The logger's default formatter. A line reads: time stamp, level prefix, "[process] ", "<thread> ",
// "{component} ", "function - " and the message, each part only when its text is not empty. Time stamps are
// always UTC minus eight hours, labelled PST, whatever the local zone. Stateless; callable from any thread.
#pragma once

#include <sys/time.h>

#include "qdrt/log/ILogFormatter.h"

class QDLogFormatter : public ILogFormatter {
public:
    // A line never passes this many characters: the message is cut to fit.
    static constexpr uint16_t kMaxLineLength = 65533;

    // The current wall-clock time as formatTimeStamp makes it. 2000, or 2013 when out stays empty.
    QDResultCode timeStamp(QDShortString& out) override;
    // 2013 at once for a level-0 record while debug lines are off; otherwise compose, with the thread name
    // left out while thread names are hidden: 2000 when it made a line, else 2013.
    QDResultCode format(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                        const char* function, const char* component, const char* message,
                        QDShortString& line) override;
    QDResultCode format(const QDLogData& record, QDShortString& line) override;
    // "d: ", "i: ", "W: ", "E: ", "s: ", "C: " for the levels 0, 1, 2, 3, 5 and 6; nothing (true) for -1;
    // false for level 4 and for every level outside -1..6.
    bool levelPrefix(int32_t level, QDShortString& line) override;
    bool compose(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                 const char* function, const char* component, const char* message,
                 QDShortString& line) override;

    // The stamp of a wall-clock time: "YYYY-MM-DD hh:mm:ss.mmm PST" of the time minus eight hours, with
    // milliseconds cut (not rounded) from the microseconds. False, with out empty, for a time the calendar
    // cannot show.
    static bool formatTimeStamp(const timeval& time, QDShortString& out);
};
