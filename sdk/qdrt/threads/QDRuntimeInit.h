// Registration of runtime initialisers and finalisers in the process-wide store, made for the
// static initialisers of units at load time:
//     const int registered = QDRuntimeInit::addInitializer(3, &initializeMyUnit);
#pragma once

#include <cstdint>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/RuntimeInitializersStore.h"

class QDRuntimeInit {
public:
    using Initializer = qdrt::detail::RuntimeInitializersStore::Initializer;
    using Finalizer = qdrt::detail::RuntimeInitializersStore::Finalizer;

    QDRuntimeInit() = delete;

    // Registers an initialiser (making the store on first use). Order 0 is reserved: it is a failed
    // requirement, reported here, and throws QDRequireException. Answers 0.
    static int addInitializer(uint32_t order, Initializer initializer) {
        QD_REQUIRE(order != 0);
        qdrt::detail::RuntimeInitializersStore::getInstance().addInitializer(order, initializer);
        return 0;
    }

    // Registers a finaliser (making the store on first use).
    static void addFinalizer(Finalizer finalizer) {
        (void)qdrt::detail::RuntimeInitializersStore::getInstance().addFinalizer(finalizer);
    }
};
