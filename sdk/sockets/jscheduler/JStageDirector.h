// Runs a list of stages one after another on a scheduler under one overall time-out, and tells its
// owner's listener how the run ended: every stage completed, a stage failed, the owner cancelled,
// or the run was aborted (the time-out expired, or a stage gave up). Owned by a shared pointer (by
// the time stages are added); it holds its stages and is their host, and holds its listener weakly.
// Not owned: the scheduler, which must outlive it. Scheduler thread only.
//
// Notifications that arrive while no stage runs are ignored, so a late or repeated one cannot step
// past the last stage or end a run twice. Every way a run ends disarms the overall time-out, so a
// stale one cannot abort the next run. Destroying the director disarms its time-out; a running
// stage is not cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/IStageHost.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

class JStageDirector : public JTimeoutHelperT<JStageDirector>,
                       public IStageHost,
                       public std::enable_shared_from_this<JStageDirector> {
public:
    void setListener(std::weak_ptr<IStageDirectorListener> listener);
    // Becomes the stage's host and appends it. A null stage, or a director not owned by a shared
    // pointer, is a failed requirement.
    void addStage(const JStageBasePtr& stage);
    // Empties the list without cancelling anything; no stage counts as running afterwards.
    void clearStages();
    // Arms the overall time-out (0xFFFFFFFF: none) and starts the first stage; with no stages,
    // disarms at once and reports completion inside the call.
    void start(IScheduler* scheduler, uint32_t timeoutMs);
    // Cancellation by the owner: cancels the running stage, disarms, reports cancelled. Nothing
    // (and nobody told) when no stage runs.
    void cancel();

    // Nothing.
    void onStageStarted() override;
    // Starts the next stage inside the call, or after the last one disarms and reports completion.
    void onStageCompleted() override;
    // Ends the run: disarms and reports the result unchanged.
    void onStageFailed(QDResult result) override;
    // The stage gave up: it is cancelled, the time-out disarmed and the run reported aborted.
    void onStageCancelled() override;
    // Milliseconds left on the overall deadline; 0 once it has passed.
    uint32_t getRemainingTime() override;
    void getStageProgress(uint32_t& index, uint32_t& count) override;

private:
    static constexpr size_t kNoStage = SIZE_MAX;

    // The overall time-out expired: the run is aborted as when a stage gives up.
    void _onTimeout() override;
    // Cancels the running stage, disarms, reports aborted; nothing when no stage runs.
    void abortRun();
    bool isRunning() const { return current_ != kNoStage; }

    std::weak_ptr<IStageDirectorListener> listener_;  // empty until set
    JWeakSelfAs<IStageHost> host_;                    // what the stages added report to
    std::vector<JStageBasePtr> stages_;               // in the order added
    size_t current_ = kNoStage;                       // index into stages_ of the running stage
};

using JStageDirectorPtr = std::shared_ptr<JStageDirector>;

}  // namespace sockets::jscheduler
