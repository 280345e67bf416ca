// A consumer of log records before formatting. The logger calls onLogEvent on the logging thread, or on
// the thread that attaches the listener while buffered records are replayed; a listener must not log
// through the logger from onLogEvent (the replay holds the record buffer's lock).
#pragma once

#include <cstdint>

class ILogListener {
public:
    virtual ~ILogListener() = default;

    // One record. Every text may be null or empty; none of them outlives the call.
    virtual void onLogEvent(int32_t level, const char* timeStamp, const char* processName,
                            const char* threadName, const char* function, const char* component,
                            const char* message) = 0;
};
