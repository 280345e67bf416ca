// Test access to an agent's inside: which revoked authorisers it still keeps. Header-only: for test
// programs.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "app/agent/AuthorizedHttpAgent.h"

namespace app::agent {

class AuthorizedHttpAgentTestPeer {
public:
    explicit AuthorizedHttpAgentTestPeer(AuthorizedHttpAgent& agent) : agent_(agent) {}

    size_t keptRevokes() const {
        std::lock_guard<std::mutex> hold(agent_._lock);
        return agent_._revokes.size();
    }
    // The numbers of the revokes whose objects are kept, oldest first.
    std::vector<uint64_t> keptRevokeIds() const {
        std::lock_guard<std::mutex> hold(agent_._lock);
        std::vector<uint64_t> ids;
        for (const auto& revoke : agent_._revokes) {
            ids.push_back(revoke.id);
        }
        return ids;
    }

private:
    AuthorizedHttpAgent& agent_;
};

}  // namespace app::agent
