// One log record as the host's listener receives it (vantor::logging::ILogEvent): the host's severity
// and copies of the record's texts, made at construction. Immutable, so any thread reads it; made with
// count 0 (see RefCounted).
#pragma once

#include <vantor/logging/ILogEvent.h>

#include <cstdint>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/strings/QDUTF8String.h"

namespace endpoint::sdk::api::log {

class LogEventTranslator : public types::RefCounted<vantor::logging::ILogEvent> {
public:
    // A null text gives the empty one.
    LogEventTranslator(uint32_t severity, const char* timeStamp, const char* moduleName,
                       const char* threadName, const char* functionName, const char* tag,
                       const char* message);

    uint32_t severityLevel() const override { return severity_; }
    const char* timeStamp() const override { return timeStamp_.c_str(); }
    const char* moduleName() const override { return moduleName_.c_str(); }
    const char* threadName() const override { return threadName_.c_str(); }
    const char* functionName() const override { return functionName_.c_str(); }
    const char* tag() const override { return tag_.c_str(); }
    const char* logMessage() const override { return message_.c_str(); }

private:
    const uint32_t severity_;  // 0 debug to 5 critical
    QDUTF8String timeStamp_;
    QDUTF8String moduleName_;
    QDUTF8String threadName_;
    QDUTF8String functionName_;
    QDUTF8String tag_;
    QDUTF8String message_;
};

}  // namespace endpoint::sdk::api::log
