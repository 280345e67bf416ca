// Makes the server agents of a session. Each provider makes one and hands it to the session with
// its server address set; the session's agent manager calls it on the scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpServerAgent.h"
#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {
class CFFOAddressSet;
}  // namespace comm::io::ffo

namespace comm::http {

class IHttpServerAgentFactory {
public:
    virtual ~IHttpServerAgentFactory() = default;

    // An agent for servers on the network instance, running on the scheduler schedulerId; the
    // bandwidth stream factory may be empty.
    virtual QDResult createServerAgent(const io::ffo::CFFOAddressSet& servers, uint32_t networkInstance,
                                       int32_t schedulerId, const IHttpBandwidthStreamFactoryPtr& bandwidth,
                                       IHttpServerAgentPtr& agent) = 0;
};

using IHttpServerAgentFactoryPtr = std::shared_ptr<IHttpServerAgentFactory>;

}  // namespace comm::http
