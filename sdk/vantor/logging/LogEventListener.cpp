/*
 * Hands each public log record to the host's VTRAuthLogEventListener inside the boundary guard.
 * The record pointer is placed in a RefPtr by reset and moved into a VTRAuthLogEventImpl made by
 * makeOver. Only a successfully made object reaches the delegate.
 */
#include "vantor/logging/LogEventListener.h"

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRAuthLogEventImpl.h"

namespace vantor::logging {

LogEventListener::LogEventListener(std::shared_ptr<objc::VTRAuthLogEventListener> delegate)
    : _delegate(std::move(delegate)) {}

void LogEventListener::onLog(ILogEvent* event) {
    endpoint::sdk::api::guardVoidCall("VTRAuthLogEventListener::onLog", [&] {
        types::RefPtr<ILogEvent> held;
        held.reset(event);
        std::shared_ptr<objc::VTRAuthLogEventImpl> made;
        if (!objc::makeOver(made, std::move(held), objc::VTRAuthLogEventImpl::kMissing)._isQDResultError()) {
            _delegate->onLog(made);
        }
    });
}

}  // namespace vantor::logging
