// What a binder does when a connection by the acquired connection spec failed: after an authentication
// failure (4005) on one address it asks for a connection spec for that address again; after any other failure
// on one address, when the connection spec reached its target by literal address, the failure may come from
// name resolution and it asks again with that flag; otherwise (the connection spec went by name, or the whole
// run failed) it reports the failure. Shared by the connect binders and the HTTP exchange binder.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

enum class EBinderFailureAction {
    kReacquireAfterAuthFailure,  // re-acquire for the address, flag 0
    kReacquireAfterResolve,      // re-acquire for the address, flag 1
    kReport,                     // the client hears the failure
};

// The action for code at index (-1: the run) with the connection spec's by-name flag; logs the branch at
// debug level after function's name.
EBinderFailureAction decideBinderFailure(const char* function, QDResultCode code, int32_t index, bool byName);

}  // namespace sockets::jinet
