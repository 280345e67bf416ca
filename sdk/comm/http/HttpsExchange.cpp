/*
 * Builds the exchange handle from the agent reservation and the request; cancel passes the
 * request's result through unchanged.
 */
#include "comm/http/HttpsExchange.h"

#include <utility>

namespace comm::http {

HttpsExchange::HttpsExchange(HttpsProviderBase::ServerAgentShimPtr serverAgent,
                             std::shared_ptr<HttpsExchangeRequest> request)
    : serverAgent_(std::move(serverAgent)), request_(std::move(request)) {}

QDResult HttpsExchange::cancel() {
    return request_->cancel();
}

}  // namespace comm::http
