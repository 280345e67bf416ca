// Test access to the fast-failover main object: its scheduler, to run passes and read the timer
// queue of a main object made without the scheduler thread. For test programs only.
#pragma once

#include "comm/io/ffo/CFFOMain.h"

namespace comm::io::ffo {

class CFFOMainTestPeer {
public:
    static CFFOScheduler& scheduler(CFFOMain& main) { return main.scheduler_; }
};

}  // namespace comm::io::ffo
