#include <vantor/objc/VTRAuthRuntime.h>

#include <utility>

#include "endpoint/sdk/api/CommonRuntime.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/RuntimeTurn.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultCode.h"
#include "vantor/logging/LogEventListener.h"
#include "vantor/objc/BindingCall.h"

namespace vantor::objc {

namespace {

// The logger's process name while the binding's start runs the library.
constexpr char kProductName[] = "VantorAuthSDK";

// The log listener the running library calls through a plain pointer: set by the start that handed it
// over, emptied by terminate; both under the runtime's lock. Never destroyed, since a host's exit handler
// may still stop the library after static destruction has begun.
std::shared_ptr<vantor::logging::LogEventListener>& logListenerHolder() {
    static auto* const holder = new std::shared_ptr<vantor::logging::LogEventListener>();
    return *holder;
}

}  // namespace

bool VTRAuthRuntime::initialize(const std::shared_ptr<VTRAuthRuntimeConfig>& config,
                                std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthRuntime::initialize", error, [&] {
        RuntimeConfig runtimeConfig{false, false, nullptr};
        std::shared_ptr<vantor::logging::LogEventListener> listener;
        if (config != nullptr) {
            runtimeConfig.enableLogging = config->enableLogging();
            runtimeConfig.verboseLogging = config->verboseLogging();
            if (std::shared_ptr<VTRAuthLogEventListener> delegate = config->logListener().lock()) {
                listener = std::make_shared<vantor::logging::LogEventListener>(std::move(delegate));
                runtimeConfig.logListener = listener.get();
            }
        }
        const endpoint::sdk::api::RuntimeTurn turn;
        if (!turn.held()) {
            // A host's callback starts the library while another thread stops it.
            return succeeded(endpoint::sdk::api::types::mapToRCode(QDError::eBadState), error);
        }
        const bool wasUp = endpoint::sdk::api::CommonRuntime::isInitialized();
        const RCode code = endpoint::sdk::api::LibraryRuntime::initialize(runtimeConfig, kProductName);
        // Only a start that brought the logging up holds the new listener, also when a later step failed;
        // the listener of a running library stays in place.
        if (listener != nullptr && !wasUp && endpoint::sdk::api::CommonRuntime::isInitialized()) {
            logListenerHolder() = std::move(listener);
        }
        return succeeded(code, error);
    });
}

void VTRAuthRuntime::terminate() {
    endpoint::sdk::api::guardVoidCall("VTRAuthRuntime::terminate", [] {
        endpoint::sdk::api::RuntimeTurn turn;
        if (!turn.held()) {
            // A host's callback, which the stop under way on another thread waits for: that stop ends
            // the library, and the listener goes at the next start or stop.
            return;
        }
        turn.markStop();
        endpoint::sdk::api::LibraryRuntime::terminate();
        logListenerHolder().reset();
    });
}

}  // namespace vantor::objc
