// The agent the adapter makes: the library-facing agent as it stands, final.
#pragma once

#include "app/agent/AuthorizedHttpAgent.h"

namespace app::agent {

class AuthorizedHttpAgentImpl final : public AuthorizedHttpAgent {
public:
    using AuthorizedHttpAgent::AuthorizedHttpAgent;
    ~AuthorizedHttpAgentImpl() override;
};

}  // namespace app::agent
