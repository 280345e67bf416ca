// The fast-failover module's start and stop, the two entry points the network interface calls.
// The module counts as started from a successful initialize to the next shutdown. This form keeps
// only that state and runs no thread; the module's main object, with its connector and scheduler
// threads, arrives behind the same two calls. Callers serialise their calls (the network
// interface runs under the library's runtime lock); the state is guarded all the same.
#pragma once

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

// Starts the module: 2000; 2020 while it is already started, which leaves it as it is.
QDResult initialize();
// Stops the module; nothing while it is stopped.
void shutdown();

}  // namespace comm::io::ffo
