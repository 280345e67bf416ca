// One HTTP/1.1 exchange of a request host: the engine's simple asynchronous data coordinator (send
// and read the head, then the body stage) seen through the small interface the host starts and
// cancels. Made only by HttpsCoordinatorFactory through JSimpleHttpDataCoordinator::createFinal;
// serves one request. Points at the host's two listeners, which outlive it. Owned by a shared
// pointer held by the host while the exchange runs; scheduler thread only.
#pragma once

#include <cstdint>

#include "comm/http/IHttpsCoordinator.h"
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"

namespace comm::http {

class HttpsIoCoordinator : public IHttpsCoordinator, public sockets::jhttp::JSimpleHttpDataCoordinator {
public:
    HttpsIoCoordinator(const sockets::jhttp::JSimpleHttpPreDataStagePtr& preDataStage,
                       const sockets::jhttp::JHttpStageAsyncReadBodyPtr& bodyStage);

    // Each stage may stay silent for ioTimeoutMs; the whole exchange may last overallTimeoutMs. The
    // outcome reaches the listeners, never a result here.
    void start(sockets::jscheduler::IScheduler* scheduler, uint32_t ioTimeoutMs,
               uint32_t overallTimeoutMs) override;
    // Ends the running phase silently and drops the connection of its response.
    void cancel() override;
    // The engine's verdict on the last response for a watched connection
    // (JHttpResponse::mayKeepConnectionWatched).
    bool mayKeepConnection() const override;
};

}  // namespace comm::http
