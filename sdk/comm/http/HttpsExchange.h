// The caller's handle of one exchange request: cancels it, and keeps the provider's reservation of
// the server agent while it lives. Held by shared pointer by the caller alone; holds the exchange
// request (shared with the agent's queue and the host that runs it) and the reservation. Any thread.
#pragma once

#include <memory>

#include "comm/http/HttpsExchangeRequest.h"
#include "comm/http/HttpsProviderBase.h"
#include "comm/http/IHttpExchange.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class HttpsExchange : public IHttpExchange {
public:
    // Neither may be empty.
    HttpsExchange(HttpsProviderBase::ServerAgentShimPtr serverAgent,
                  std::shared_ptr<HttpsExchangeRequest> request);

    // The exchange request's cancel, its result unchanged: nothing is reported afterwards unless
    // the outcome was already handed over.
    QDResult cancel() override;

private:
    const HttpsProviderBase::ServerAgentShimPtr serverAgent_;  // the reservation; never empty
    const std::shared_ptr<HttpsExchangeRequest> request_;      // never empty
};

}  // namespace comm::http
