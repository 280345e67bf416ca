// The public token agent (IHttpTokenAgent) over one of the OAuth layer's token agents, which it shares:
// lets a host sign a request of its own and judge the answer. A new one is made for every token
// delivery; several may share one internal agent. Made with count 0 (see RefCounted); any thread.
#pragma once

#include <vantor/auth/IHttpTokenAgent.h>

#include <utility>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth {

class HttpTokenAgentAdapter : public sdk::api::types::RefCounted<vantor::auth::IHttpTokenAgent> {
public:
    explicit HttpTokenAgentAdapter(comm::http::auth::IHttpAuthTokenAgentPtr agent)
        : agent_(std::move(agent)) {}

    // The address is parsed by the HTTP session layer (2007 while the library is not initialised), then
    // the method checked; the value is a secure text.
    vantor::RCode generateAuthorizationHeader(vantor::http::EHttpMethod method, const char* absoluteUri,
                                              vantor::types::IString*& headerValue) override;
    // The response's status, status line and headers judged by the internal agent.
    vantor::RCode inspectResponse(vantor::http::IHttpResponse* response,
                                  vantor::types::IResult*& error) override;

private:
    const comm::http::auth::IHttpAuthTokenAgentPtr agent_;  // never null
};

}  // namespace endpoint::auth
