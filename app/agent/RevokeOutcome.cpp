#include "app/agent/RevokeOutcome.h"

#include <utility>

#include "app/agent/AuthorizedHttpAgent.h"

namespace app::agent {

void RevokeOutcome::Link::cut() {
    std::lock_guard<std::mutex> hold(lock_);
    agent_ = nullptr;
}

RevokeOutcome* RevokeOutcome::make(std::shared_ptr<Link> link, uint64_t id) {
    const auto made = std::make_shared<RevokeOutcome>(std::move(link), id);
    made->self_ = made;
    return made.get();
}

void RevokeOutcome::drop() {
    const std::shared_ptr<RevokeOutcome> self = std::move(self_);
}

void RevokeOutcome::onRevokeReceived() {
    // Goes as the call returns.
    const std::shared_ptr<RevokeOutcome> self = std::move(self_);
    std::lock_guard<std::mutex> hold(link_->lock_);
    if (link_->agent_ != nullptr) {
        link_->agent_->onRevokeReceived(id_);
    }
}

void RevokeOutcome::onRevokeFailure(vantor::types::IResult* failure) {
    const std::shared_ptr<RevokeOutcome> self = std::move(self_);
    std::lock_guard<std::mutex> hold(link_->lock_);
    if (link_->agent_ != nullptr) {
        link_->agent_->onRevokeFailure(id_, failure);
    }
}

}  // namespace app::agent
