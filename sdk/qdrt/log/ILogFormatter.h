// Turns a log record into one line and makes the time stamps of records. The logger uses one formatter at
// a time, from any thread, so an implementation keeps no per-call state.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDShortString.h"

class QDLogData;

class ILogFormatter {
public:
    virtual ~ILogFormatter() = default;

    // The current time as a record's time stamp, into out. 2000, or 2013 when no stamp could be made.
    virtual QDResultCode timeStamp(QDShortString& out) = 0;
    // Appends the record's line to line. 2000 or less when there is a line to write; above 2000 when the
    // record makes no line (its level is filtered or has no line).
    virtual QDResultCode format(int32_t level, const char* timeStamp, const char* processName,
                                const char* threadName, const char* function, const char* component,
                                const char* message, QDShortString& line) = 0;
    // As the first format, with the fields of record.
    virtual QDResultCode format(const QDLogData& record, QDShortString& line) = 0;
    // Appends the prefix of level to line; false when the level makes no line.
    virtual bool levelPrefix(int32_t level, QDShortString& line) = 0;
    // Appends the whole line of a record to line, without level filtering; false when there is no line.
    virtual bool compose(int32_t level, const char* timeStamp, const char* processName,
                         const char* threadName, const char* function, const char* component,
                         const char* message, QDShortString& line) = 0;
};
