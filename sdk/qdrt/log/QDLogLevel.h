// The log levels, one scale with result severities. Level 4 has no name: its records reach the record
// buffer and the listener but never make a line. -1 (eNoLevel) makes a line without a level prefix.
#pragma once

#include <cstdint>

namespace QDLogLevel {

enum Level : int32_t {
    eNoLevel = -1,
    eDebug = 0,
    eInfo = 1,
    eWarning = 2,
    eError = 3,
    eStatistics = 5,
    eCritical = 6,
};

}  // namespace QDLogLevel
