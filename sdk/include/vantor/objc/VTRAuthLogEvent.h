// One log record of the library (vantor::logging::ILogEvent) as a host listener of the object binding
// receives it. Holds one reference to the public record, so a host may keep it. Immutable; any thread.
#pragma once

#include <stdint.h>

#include <vantor/logging/ILogEvent.h>

#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthLogEvent {
public:
    virtual ~VTRAuthLogEvent() = default;
    // The public record, without a reference of its own: valid while this object lives.
    virtual vantor::logging::ILogEvent* get() const = 0;
    // 0 debug, 1 information, 2 warning, 3 error, 4 statistics, 5 critical.
    virtual int64_t severityLevel() const = 0;
    // The texts of the record, empty when it has none.
    virtual std::optional<std::string> timeStamp() const = 0;
    virtual std::optional<std::string> moduleName() const = 0;
    virtual std::optional<std::string> threadName() const = 0;
    virtual std::optional<std::string> functionName() const = 0;
    virtual std::optional<std::string> tag() const = 0;
    virtual std::optional<std::string> logMessage() const = 0;
};

}  // namespace objc
}  // namespace vantor
