// Test access to an agent's inside: how many revoked authorisers it still keeps. Header-only: for test
// programs.
#pragma once

#include <mutex>

#include "app/agent/AuthorizedHttpAgent.h"

namespace app::agent {

class AuthorizedHttpAgentTestPeer {
public:
    explicit AuthorizedHttpAgentTestPeer(AuthorizedHttpAgent& agent) : agent_(agent) {}

    size_t keptRevokes() const {
        std::lock_guard<std::mutex> hold(agent_._lock);
        return agent_._revokes.size();
    }

private:
    AuthorizedHttpAgent& agent_;
};

}  // namespace app::agent
