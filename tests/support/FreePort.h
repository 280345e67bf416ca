// A port of 127.0.0.1 that is free now, for test peers that must be told their port in their
// configuration (nginx, the proxies). Another program may take it before the peer binds it, so a
// peer that cannot bind tries another. Test code only; any thread.
#pragma once

#include <cstdint>

namespace qdtest {

// How many ports a peer tries before giving up.
constexpr int kFreePortAttempts = 5;

// A port nobody listens on at this moment; 0 when none can be had.
uint16_t freeLoopbackPort();

}  // namespace qdtest
