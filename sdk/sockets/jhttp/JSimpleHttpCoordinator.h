// The plain coordinator: sends the request, reads the response head and reports every response as
// completed, whatever its status. Used as it is for exchanges whose body nobody reads here (the
// WebSocket upgrade) and inside the simple pre-data stage.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpCoordinatorBase.h"

namespace sockets::jhttp {

class JSimpleHttpCoordinator : public JHttpCoordinatorBase {
public:
    // A coordinator over a director of its own, which reports to it.
    static QDResult create(std::shared_ptr<JSimpleHttpCoordinator>& out);

    explicit JSimpleHttpCoordinator(const JStageDirectorPtr& director) : JHttpCoordinatorBase(director) {}

    void start(IScheduler* scheduler, uint32_t timeoutMs) override;
    // Stops the time-out and hands the response to the listener, whatever its status.
    void onStagesCompleted() override;
};

using JSimpleHttpCoordinatorPtr = std::shared_ptr<JSimpleHttpCoordinator>;

}  // namespace sockets::jhttp
