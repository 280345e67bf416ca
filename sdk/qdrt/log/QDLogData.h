// One log record held by value: the level and the six texts the logger dispatches. The record buffer keeps
// its records as these; the collapser keeps the last record of each thread in the derived
// QDLogCollapserData. A plain value, used by one thread at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/QDShortString.h"

class QDLogData {
public:
    // How a new record gets the fields the logger knows: process name, thread name and time stamp.
    enum FillMode : int32_t { eEmpty = 0, eFill = 1 };

    // Level 0 and empty texts; with eFill also the logger's process name, the calling thread's log name
    // (or its id) and a time stamp from the logger's current formatter.
    explicit QDLogData(int32_t fillMode = eEmpty);
    // A record of the calling thread, filled as with eFill. Null texts become empty ones.
    QDLogData(int32_t level, const char* function, const char* component, const char* message);
    // A record with every field given. Null texts become empty ones.
    QDLogData(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
              const char* function, const char* component, const char* message);
    QDLogData(const QDLogData& other) = default;
    QDLogData& operator=(const QDLogData& other) = delete;
    ~QDLogData() = default;

    // Back to level 0 and six empty texts.
    void clear();

    uint32_t level;  // the record's int32 level, stored as its bit pattern
    QDShortString timeStamp;
    QDShortString processName;
    QDShortString threadName;
    QDShortString function;
    QDShortString component;
    QDShortString message;

private:
    void fill();
};
