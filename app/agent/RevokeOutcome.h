// The library's handler of one revoke of an AuthorizedHttpAgent: tells the agent the outcome with the
// revoke's number. The library runs a revoke it accepted to its end even once the agent has let go of
// the authoriser, or has gone itself, so the handler keeps itself from the revoke call until its outcome
// and reaches the agent through a link that the agent cuts as it goes. Any thread.
#pragma once

#include <vantor/auth/IOAuthRevokeHandler.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace app::agent {

class AuthorizedHttpAgent;

class RevokeOutcome : public vantor::auth::IOAuthRevokeHandler {
public:
    // The agent as its revoke handlers reach it.
    class Link {
    public:
        explicit Link(AuthorizedHttpAgent& agent) : agent_(&agent) {}
        // No outcome reaches the agent once this returns; one under way is waited for.
        void cut();

    private:
        friend class RevokeOutcome;
        std::mutex lock_;
        AuthorizedHttpAgent* agent_;  // null once cut; guarded by lock_
    };

    // Use make.
    RevokeOutcome(std::shared_ptr<Link> link, uint64_t id) : link_(std::move(link)), id_(id) {}

    // A handler for revoke id that keeps itself until its outcome or drop.
    static RevokeOutcome* make(std::shared_ptr<Link> link, uint64_t id);
    // The library refused the revoke, so no outcome comes: the handler goes.
    void drop();

    // The agent's onRevokeReceived or onRevokeFailure with id, while the link holds; then the handler goes.
    void onRevokeReceived() override;
    void onRevokeFailure(vantor::types::IResult* failure) override;

private:
    // Lets go of the handler as the call returns; tells the agent through tell while the link holds.
    void tellAgent(const std::function<void(AuthorizedHttpAgent&)>& tell);

    const std::shared_ptr<Link> link_;
    const uint64_t id_;
    // Until the outcome or drop, whichever thread it comes on: the library calls only the handler's address.
    std::shared_ptr<RevokeOutcome> self_;
};

}  // namespace app::agent
