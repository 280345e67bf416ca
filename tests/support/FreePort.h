// A TCP port of 127.0.0.1 that is free at the moment of asking, for test peers whose programs must be
// told a port to listen on (they cannot pick one and say which). Another program may take it before
// the peer binds it, so the peers start through startOnFreePort, which tries another port then. Test code
// only; any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/support/ChildProcess.h"

namespace qdtest {

// 0 when none can be had.
uint16_t freeLoopbackPort();

// Runs startOn (which starts process listening on the port it is given, and says whether it came
// up) with a free port, and again with another while the process's output says the port was taken
// meanwhile ("Address already in use"), a few times at most: the port it came up on; 0 when it did
// not.
uint16_t startOnFreePort(const ChildProcess& process, const std::function<bool(uint16_t)>& startOn);

}  // namespace qdtest
