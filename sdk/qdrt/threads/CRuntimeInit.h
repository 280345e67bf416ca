// The guard that keeps the process's runtime initialisers started while it is held. The guards of
// one instantiation share one process-wide user count under a plain mutex of their own: the guard
// that raises the count from 0 runs the store's initialisers (re-arming a store that an earlier last
// guard shut down), and the guard that lowers it from 1 runs the store's finalisers. The store type
// gives getInstance, rearm, initialize, getResult and shutdown (RuntimeInitializersStore); the
// runtime type only tells instantiations apart, so that a test's guards keep a count of their own.
//
// Lock order: a caller's locks first, then the count's mutex, under which the initialisers and
// finalisers run. Guards may be made and dropped on any thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "qdrt/core/QDResult.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/RuntimeInitializersStore.h"

namespace qdrt {

// The runtime of the shipped library.
struct CProductionRuntime {};

template <class Runtime, class Store>
class CRuntimeInit {
public:
    CRuntimeInit() {
        std::lock_guard<std::mutex> guard(countLock_);
        if (users_++ == 0) {
            Store& store = Store::getInstance();
            store.rearm();
            store.initialize();
        }
    }

    // Warns when nobody asked for the result: a failed start would go unnoticed.
    ~CRuntimeInit() {
        if (!resultAsked_) {
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                          "Please call initResult() to check for failure, immediately after the CRuntimeInit "
                          "constructor.");
        }
        std::lock_guard<std::mutex> guard(countLock_);
        if (users_-- <= 1) {
            Store::getInstance().shutdown();
        }
    }

    CRuntimeInit(const CRuntimeInit&) = delete;
    CRuntimeInit& operator=(const CRuntimeInit&) = delete;

    // The outcome of the initialisers' last run: 2000, or the failure of the one that failed.
    QDResult initResult() {
        resultAsked_ = true;
        std::lock_guard<std::mutex> guard(countLock_);
        return Store::getInstance().getResult();
    }

private:
    static inline std::mutex countLock_;
    static inline int64_t users_ = 0;  // guards alive; guarded by countLock_

    bool resultAsked_ = false;  // set by initResult
};

}  // namespace qdrt
