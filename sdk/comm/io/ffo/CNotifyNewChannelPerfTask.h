// The check a monitor schedules at a switch: 30 seconds later, on the scheduler thread, the group
// has the monitor compare the channels' estimates with those before the switch (only while the
// monitor is still attached). Holds the group; the monitor is kept out of reach once it detaches.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo {

class CNotifyNewChannelPerfTask : public IFFOSchedulerTask {
public:
    CNotifyNewChannelPerfTask(CFFOMonitorBase* monitor, std::shared_ptr<CFFOGroup> group, int64_t timeUs,
                              uint32_t oldChannel, uint32_t newChannel, std::vector<uint32_t> before)
        : monitor_(monitor),
          group_(std::move(group)),
          timeUs_(timeUs),
          oldChannel_(oldChannel),
          newChannel_(newChannel),
          before_(std::move(before)) {}

    QDResult execute() override {
        group_->notifyPerfCheck(monitor_, timeUs_, oldChannel_, newChannel_, before_);
        return QDError::eNoError;
    }

private:
    CFFOMonitorBase* const monitor_;  // not owned; only reached while the group lists it
    const std::shared_ptr<CFFOGroup> group_;
    const int64_t timeUs_;  // of the switch
    const uint32_t oldChannel_;
    const uint32_t newChannel_;
    const std::vector<uint32_t> before_;  // estimates before the switch, milliseconds
};

}  // namespace comm::io::ffo
