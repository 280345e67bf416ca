// A host's VTRAuthLogEventListener as the library's public log listener: each record reaches the
// delegate as a VTRAuthLogEvent. Retains the delegate; the runtime's log-listener holder keeps it while
// the library runs with it. Called on the library's log thread.
#pragma once

#include <vantor/logging/ILogEventListener.h>
#include <vantor/objc/VTRAuthLogEventListener.h>

#include <memory>

namespace vantor::logging {

class LogEventListener : public ILogEventListener {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The log listener is nil";

    explicit LogEventListener(std::shared_ptr<objc::VTRAuthLogEventListener> delegate);

    // A record object that cannot be made is not delivered.
    void onLog(ILogEvent* event) override;

private:
    const std::shared_ptr<objc::VTRAuthLogEventListener> _delegate;  // never null
};

}  // namespace vantor::logging
