// The runtime initialisers: functions that units register at load time and that run, lowest order
// number first, each time the library's runtime starts; and finalisers that run, in the order of
// registration, when it stops, and are then forgotten (an initialiser registers its unit's finaliser
// again at the next start). The process-wide store is made on first use and lives until process
// exit. It has no lock of its own: units register from static initialisers, and the runtime holder
// calls initialize, shutdown and rearm under its own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace qdrt::detail {

class RuntimeInitializersStoreImpl;

class RuntimeInitializersStore {
public:
    using Initializer = QDResult (*)();
    using Finalizer = QDResult (*)();

    RuntimeInitializersStore();
    ~RuntimeInitializersStore();
    RuntimeInitializersStore(const RuntimeInitializersStore&) = delete;
    RuntimeInitializersStore& operator=(const RuntimeInitializersStore&) = delete;

    // The process-wide store.
    static RuntimeInitializersStore& getInstance();

    // Registers an initialiser; among equal order numbers the earlier registered runs first.
    void addInitializer(uint32_t order, Initializer initializer);
    // Registers a finaliser. true.
    bool addFinalizer(Finalizer finalizer);
    // Runs the registered initialisers, lowest order first, until one fails (its failure becomes
    // the result); the rest do not run in this pass. An initialiser registered meanwhile runs in the
    // same pass. Every initialiser stays registered for the pass after the next rearm. Once
    // initialised or shut down, only sets the result to 2035 (eBadState).
    void initialize();
    // Runs every finaliser in registration order (a failing one is logged as a warning and the
    // next still runs), forgets them, and refuses any later initialize until rearm.
    void shutdown();
    // Makes a shut-down store ready for another initialize, with the result 2000; nothing otherwise.
    // The library's runtime may start again after it stopped.
    void rearm();
    // The outcome of initialize; 2004 when the store could not be made.
    QDResult getResult();

private:
    std::unique_ptr<RuntimeInitializersStoreImpl> impl_;  // null when it could not be allocated
};

}  // namespace qdrt::detail
