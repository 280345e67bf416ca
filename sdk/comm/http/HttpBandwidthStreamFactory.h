// Makes the bandwidth streams of one session's connections over the grant provider the session was
// given, with the three values that go to the provider unchanged at each registration. Held by
// shared pointer by its session, which hands it to the server agents made afterwards; holds the
// provider by shared pointer. Made on any thread, used on the session's scheduler thread.
#pragma once

#include <cstdint>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpBandwidthStreamFactory : public IHttpBandwidthStreamFactory {
public:
    HttpBandwidthStreamFactory(bandwidthapi::IGrantProviderPtr grantProvider, uint32_t commonParam,
                               uint32_t receiveParam, uint32_t sendParam);

    // A stream over scheduler (not owned; it outlives the stream) and the factory's provider, with the
    // three values; its making's failure (2004) is passed up and nothing is handed out.
    QDResult createStream(sockets::jscheduler::IScheduler* scheduler,
                          IHttpBandwidthStreamPtr& stream) override;

private:
    const bandwidthapi::IGrantProviderPtr grantProvider_;  // never null; the caller's
    const uint32_t commonParam_;                           // the provider's, passed on unchanged
    const uint32_t receiveParam_;                          // the provider's, for the receiving direction
    const uint32_t sendParam_;                             // the provider's, for the sending direction
};

}  // namespace comm::http
