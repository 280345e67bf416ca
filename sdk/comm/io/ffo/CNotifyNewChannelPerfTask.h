// The check a monitor schedules at a switch: 30 seconds later, on the scheduler thread, the group
// has the monitor compare the channels' estimates with those before the switch (only while the
// monitor is still attached). Holds the group; the monitor is kept out of reach once it detaches.
#pragma once

#include <utility>

#include "comm/io/ffo/CFFOChannelSwitch.h"
#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo {

class CNotifyNewChannelPerfTask : public IFFOSchedulerTask {
public:
    explicit CNotifyNewChannelPerfTask(CFFOChannelSwitch change) : change_(std::move(change)) {}

    QDResult execute() override {
        change_.group->notifyPerfCheck(change_.monitor, change_.timeUs, change_.oldChannel,
                                       change_.newChannel, change_.before);
        return QDError::eNoError;
    }

private:
    const CFFOChannelSwitch change_;
};

}  // namespace comm::io::ffo
