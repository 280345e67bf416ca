// Makes the bandwidth streams of a session's connections over its grant provider. Held by shared
// pointer by the session and handed on to its server agents and request hosts; scheduler thread
// only.
#pragma once

#include <memory>

#include "comm/http/IHttpBandwidthStream.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class IHttpBandwidthStreamFactory {
public:
    virtual ~IHttpBandwidthStreamFactory() = default;

    // A stream whose grants are applied on the scheduler; nothing is handed out on failure.
    virtual QDResult createStream(sockets::jscheduler::IScheduler* scheduler,
                                  IHttpBandwidthStreamPtr& stream) = 0;
};

using IHttpBandwidthStreamFactoryPtr = std::shared_ptr<IHttpBandwidthStreamFactory>;

}  // namespace comm::http
