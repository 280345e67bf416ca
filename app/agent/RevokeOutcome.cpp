/*
 * Hands a revoke's outcome to the agent through the shared link, each handler holding its own
 * reference from make until its outcome or drop.
 */
#include "app/agent/RevokeOutcome.h"

#include <utility>

#include "app/agent/AuthorizedHttpAgent.h"

namespace app::agent {

void RevokeOutcome::Link::cut() {
    std::lock_guard<std::mutex> hold(lock_);
    agent_ = nullptr;
}

// self_ keeps the handler alive after made goes, so the returned raw pointer stays valid for the
// library.
RevokeOutcome* RevokeOutcome::make(std::shared_ptr<Link> link, uint64_t id) {
    const auto made = std::make_shared<RevokeOutcome>(std::move(link), id);
    made->self_ = made;
    return made.get();
}

void RevokeOutcome::drop() {
    const std::shared_ptr<RevokeOutcome> self = std::move(self_);
}

void RevokeOutcome::onRevokeReceived() {
    tellAgent([this](AuthorizedHttpAgent& agent) { agent.onRevokeReceived(id_); });
}

void RevokeOutcome::onRevokeFailure(vantor::types::IResult* failure) {
    tellAgent([this, failure](AuthorizedHttpAgent& agent) { agent.onRevokeFailure(id_, failure); });
}

void RevokeOutcome::tellAgent(const std::function<void(AuthorizedHttpAgent&)>& tell) {
    // self is declared before the lock guard, so the lock is released before the last reference,
    // and with it the link, can go; cut() waits on the same lock for a telling under way.
    const std::shared_ptr<RevokeOutcome> self = std::move(self_);
    std::lock_guard<std::mutex> hold(link_->lock_);
    if (link_->agent_ != nullptr) {
        tell(*link_->agent_);
    }
}

}  // namespace app::agent
