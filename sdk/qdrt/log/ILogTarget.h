// A consumer of finished log lines (a file, the console). The logger calls write on the logging thread, or
// on the thread that attaches the target while buffered records are replayed; a target must not log
// through the logger from write (the replay holds the record buffer's lock).
#pragma once

class ILogTarget {
public:
    virtual ~ILogTarget() = default;

    // One formatted line, without a newline; may be null, which a target ignores.
    virtual void write(const char* line) = 0;
};
