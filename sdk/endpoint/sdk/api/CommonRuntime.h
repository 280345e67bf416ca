// The interface layer's common runtime, shared by the exported functions and the object binding: the
// logger's process name, the settings migration, the log coordinator and the runtime initialisers,
// started once until terminated. Process-wide state, made on first use and never destroyed, under the
// lock "HarlowAPIRuntimeLock", which callers take after "OvoAuthSDKRuntimeLock" and before the log
// coordinator's mutex and the runtime initialisers' count; any thread. At process exit without
// terminate, an exit handler releases the initialisers' guard and then the log coordinator, without
// the host's listener, which the host's own static destructors may have freed.
#pragma once

#include <vantor/RuntimeConfig.h>
#include <vantor/foundation/RCode.h>

#include <string>

namespace endpoint::sdk::api {

class CommonRuntime {
public:
    CommonRuntime() = delete;

    // Starts the runtime for productName, the logger's process name from now on: 2000. 2035 while it
    // is up. The public code of the runtime initialisers' failure, with the log coordinator stopped again;
    // the failure stays the answer until terminate.
    static vantor::RCode initialize(const vantor::RuntimeConfig& config, const std::string& productName);
    static bool isInitialized();
    // Stops the log coordinator (its thread and file), then lets go of the runtime initialisers, the last
    // user running their finalisers, and discards the records the logger kept for a later listener, so
    // that no later start replays them. Safe at any time.
    static void terminate();
    // Detaches the host's log listener and drops its records still queued, for a stop at the process's
    // exit, when the listener may already be gone. Nothing when no log coordinator runs.
    static void forgetListener();

private:
    struct State;

    static State& state();
    // The log and the banner lines of a start.
    static void logStart(const vantor::RuntimeConfig& config);
    // The exit handler.
    static void onProcessExit();
};

}  // namespace endpoint::sdk::api
