// The report a monitor's switch check schedules: 0 to 14 seconds after the check, on the scheduler
// thread, the group has the monitor report the estimates before and after the switch (only while
// the monitor is still attached). Holds the group; the monitor is kept out of reach once it detaches.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "comm/io/ffo/CFFOChannelSwitch.h"
#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo {

class CNotifyNewChannelPerfSendTask : public IFFOSchedulerTask {
public:
    CNotifyNewChannelPerfSendTask(CFFOChannelSwitch change, std::vector<uint32_t> after)
        : change_(std::move(change)), after_(std::move(after)) {}

    QDResult execute() override {
        change_.group->notifyPerfSend(change_.monitor, change_.timeUs, change_.oldChannel, change_.newChannel,
                                      change_.before, after_);
        return QDError::eNoError;
    }

private:
    const CFFOChannelSwitch change_;
    const std::vector<uint32_t> after_;  // estimates at the check, milliseconds
};

}  // namespace comm::io::ffo
