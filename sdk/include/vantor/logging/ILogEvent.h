// One log record of the library as a host listener receives it (vantor::logging::ILogEventListener).
// Reference counted (vantor::types::IRef); valid for the listener's call only: a host that keeps it
// retains it. Immutable, so any thread may read it. The operations follow IRef's in this order.
#pragma once

#include <stdint.h>

#include <vantor/types/ITypes.h>

namespace vantor {
namespace logging {

class ILogEvent : public types::IRef {
public:
    // 0 debug, 1 information, 2 warning, 3 error, 4 statistics, 5 critical.
    virtual uint32_t severityLevel() const = 0;
    // Every text below is UTF-8, never null, and empty when the record has none.
    // The record's time stamp as the library's log lines show it.
    virtual const char* timeStamp() const = 0;
    // The name of the logging module (the library's product name).
    virtual const char* moduleName() const = 0;
    // The name of the logging thread.
    virtual const char* threadName() const = 0;
    // The function that logged the record.
    virtual const char* functionName() const = 0;
    // The component that logged the record.
    virtual const char* tag() const = 0;
    // The message.
    virtual const char* logMessage() const = 0;
};

}  // namespace logging
}  // namespace vantor
