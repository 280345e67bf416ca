/*
 * Adapts the engine's simple data coordinator to the host's coordinator interface: start sets the
 * per-stage I/O timeout and then starts the base with the overall timeout, while cancel and the
 * keep-connection verdict go straight to the base and its response.
 */
#include "comm/http/HttpsIoCoordinator.h"

namespace comm::http {

HttpsIoCoordinator::HttpsIoCoordinator(const sockets::jhttp::JSimpleHttpPreDataStagePtr& preDataStage,
                                       const sockets::jhttp::JHttpStageAsyncReadBodyPtr& bodyStage)
    : JSimpleHttpDataCoordinator(preDataStage, bodyStage) {}

void HttpsIoCoordinator::start(sockets::jscheduler::IScheduler* scheduler, uint32_t ioTimeoutMs,
                               uint32_t overallTimeoutMs) {
    setIoTimeout(ioTimeoutMs);
    JSimpleHttpDataCoordinator::start(scheduler, overallTimeoutMs);
}

void HttpsIoCoordinator::cancel() {
    JSimpleHttpDataCoordinator::cancel();
}

bool HttpsIoCoordinator::mayKeepConnection() const {
    return getResponse().mayKeepConnectionWatched();
}

}  // namespace comm::http
