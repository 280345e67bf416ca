// Makes the HTTPS server agents of a session: each gets an HTTPS socket provider of the network
// instance over its set's addresses, a request host factory over the session's bandwidth stream
// factory and the instance's link monitor when it has one. Stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpServerAgentFactory.h"

namespace comm::http {

class HttpsServerAgentFactory : public IHttpServerAgentFactory {
public:
    // The socket provider's failure passes up (2018 when the instance offers no HTTPS socket
    // providers); 2004 when the agent cannot be made. The agent is not started yet.
    QDResult createServerAgent(const io::ffo::CFFOAddressSet& servers, uint32_t networkInstance,
                               int32_t schedulerId, const IHttpBandwidthStreamFactoryPtr& bandwidth,
                               IHttpServerAgentPtr& agent) override;
};

using HttpsServerAgentFactoryPtr = std::shared_ptr<HttpsServerAgentFactory>;

}  // namespace comm::http
