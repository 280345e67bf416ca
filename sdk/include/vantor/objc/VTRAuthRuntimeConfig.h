// The start options of VTRAuthRuntime::initialize: whether the library logs, how much, and to which host
// listener (not retained here). Header-only; one thread at a time changes it.
#pragma once

#include <vantor/objc/VTRAuthLogEventListener.h>

#include <memory>
#include <utility>

namespace vantor {
namespace objc {

class VTRAuthRuntimeConfig {
public:
    bool enableLogging() const { return _enableLogging; }
    void setEnableLogging(bool enableLogging) { _enableLogging = enableLogging; }
    // Debug records in the log file too; applied only with enableLogging.
    bool verboseLogging() const { return _verboseLogging; }
    void setVerboseLogging(bool verboseLogging) { _verboseLogging = verboseLogging; }
    const std::weak_ptr<VTRAuthLogEventListener>& logListener() const { return _logListener; }
    void setLogListener(std::weak_ptr<VTRAuthLogEventListener> logListener) {
        _logListener = std::move(logListener);
    }

private:
    bool _enableLogging = false;
    bool _verboseLogging = false;
    std::weak_ptr<VTRAuthLogEventListener> _logListener;  // empty: none
};

}  // namespace objc
}  // namespace vantor
