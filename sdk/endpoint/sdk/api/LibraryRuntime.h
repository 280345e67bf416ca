// The library's start and stop, behind vantor::auth::initialize and vantor::auth::terminate: the common
// runtime, then the network layer with its connection-spec monitor, the shared HTTP session with its
// "https" provider factory, the shared client session and the OAuth layer; then the three provider
// holders that every public factory reads. A step that fails undoes the started steps that have an undo
// step, last first, through a rollback stack; the common runtime and the TLS switch stay, so that a
// further start answers 2035 until terminate. Process-wide state, made on first use and never destroyed,
// under the lock "OvoAuthSDKRuntimeLock" (recursive, taken before the common runtime's; see RuntimeTurn
// for a host's callback that takes it); any thread. At
// process exit (or when a host closes the library) without terminate, an exit handler stops the library
// as terminate does, without the host's listener: the layers' static objects must not outlive their
// threads, and the host's own objects may be gone.
#pragma once

#include <vantor/RuntimeConfig.h>
#include <vantor/foundation/RCode.h>

#include <memory>
#include <string>

#include "endpoint/sdk/api/ILibraryLayers.h"
#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api {

class LibraryRuntime {
public:
    LibraryRuntime() = delete;

    // 2000; 2035 while initialised or while the common runtime is up, and at once from inside a host's
    // callback while another thread stops the library; otherwise the public code of the step that
    // failed. Nothing is logged here: only the code leaves.
    static vantor::RCode initialize(const vantor::RuntimeConfig& config);
    // As above, the logger naming the process productName while the library runs.
    static vantor::RCode initialize(const vantor::RuntimeConfig& config, const std::string& productName);
    // Empties the provider holders, then stops the OAuth layer, the client session, the HTTP session,
    // the network layer and the common runtime, in that order; each step is safe when its part never
    // started, so this is safe at any time. It waits, without a time limit, while the host's callbacks
    // that the stop runs or finds running return, and last closes HostCalls: nothing of the host's is
    // called once it returned. From inside a host's callback while another thread stops the library it
    // returns at once: that stop waits for the callback and ends the library.
    static void terminate();

private:
    friend class LibraryRuntimeTestPeer;
    struct State;

    static State& state();
    // The exit handler.
    static void onProcessExit();
    // Steps from the TLS switch to the OAuth layer; a failure passed up after the rollback.
    static QDResult startLayers(ILibraryLayers& layers);
    // Puts layers in place of the ones the start and stop use; answers those.
    static std::shared_ptr<ILibraryLayers> swapLayers(std::shared_ptr<ILibraryLayers> layers);
};

}  // namespace endpoint::sdk::api
