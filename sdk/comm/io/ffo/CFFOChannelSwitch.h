// A monitor's switch of channel as the tasks that follow it up carry it to the scheduler thread: the
// monitor, its group, when and between which channels it switched, and the estimates before. A plain
// value; holds the group, never the monitor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace comm::io::ffo {

class CFFOGroup;
class CFFOMonitorBase;

struct CFFOChannelSwitch {
    CFFOMonitorBase* monitor;  // not owned; only reached while the group lists it
    std::shared_ptr<CFFOGroup> group;
    int64_t timeUs;  // of the switch
    uint32_t oldChannel;
    uint32_t newChannel;
    std::vector<uint32_t> before;  // estimates before the switch, milliseconds
};

}  // namespace comm::io::ffo
