// The binding's log record: VTRAuthLogEvent over one reference to a public record.
#pragma once

#include <vantor/objc/VTRAuthLogEvent.h>
#include <vantor/types/RefPtr.h>

#include <optional>
#include <string>
#include <utility>

#include "vantor/objc/BindingValues.h"

namespace vantor::objc {

// Each text getter passes the record's C string through textOf into an optional string. The
// severity level passes through unchanged.
class VTRAuthLogEventImpl : public VTRAuthLogEvent {
public:
    // The fixed text of a missing record.
    static constexpr char kMissing[] = "The event is NULL";

    // Takes over the reference. The record must not be null, because every getter dereferences it
    // without a check.
    explicit VTRAuthLogEventImpl(vantor::types::RefPtr<vantor::logging::ILogEvent> ev) : _ev(std::move(ev)) {}

    // Hands out the raw public record without adding a reference, so it is valid only while this
    // wrapper holds it.
    vantor::logging::ILogEvent* get() const override { return _ev.get(); }
    int64_t severityLevel() const override { return _ev->severityLevel(); }
    std::optional<std::string> timeStamp() const override { return textOf(_ev->timeStamp()); }
    std::optional<std::string> moduleName() const override { return textOf(_ev->moduleName()); }
    std::optional<std::string> threadName() const override { return textOf(_ev->threadName()); }
    std::optional<std::string> functionName() const override { return textOf(_ev->functionName()); }
    std::optional<std::string> tag() const override { return textOf(_ev->tag()); }
    std::optional<std::string> logMessage() const override { return textOf(_ev->logMessage()); }

private:
    const vantor::types::RefPtr<vantor::logging::ILogEvent> _ev;  // never null
};

}  // namespace vantor::objc
