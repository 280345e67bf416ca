// The base of most stages: it holds its host weakly and reports to it. A stage ends its step with
// exactly one of notifyCompleted, notifyFailed (a failure) or notifyCancelled (it gives up), and
// releases what the step holds first: the host may start the next stage, or its owner tear
// everything down, inside the notification. Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IStage.h"
#include "sockets/jscheduler/IStageHost.h"

namespace sockets::jscheduler {

class JStageBase : public IStage {
public:
    // Each tells the host, when it is still there, and otherwise does nothing.
    virtual void notifyStarted();
    virtual void notifyCompleted();
    virtual void notifyFailed(QDResult result);
    virtual void notifyCancelled();

    // Set by the host that takes the stage on.
    void setHost(std::weak_ptr<IStageHost> host);
    // The host's milliseconds left, to bound the stage's own waits; 0 without a host.
    uint32_t getRemainingTime() const;
    // The host's index of the running stage and number of stages; untouched without a host.
    void getStageProgress(uint32_t& index, uint32_t& count) const;

private:
    std::weak_ptr<IStageHost> host_;  // empty until set
};

using JStageBasePtr = std::shared_ptr<JStageBase>;

}  // namespace sockets::jscheduler
