#include "app/agent/ObjectReleaser.h"

#include <memory>
#include <utility>

namespace app::agent {

namespace {

constexpr char kThreadName[] = "AgentReleaser";

}  // namespace

ObjectReleaser::ObjectReleaser() : worker_(kThreadName) {}

void ObjectReleaser::release(AgentObjects&& objects) {
    // Shared, since a task is copyable; the task is its only holder.
    auto held = std::make_shared<AgentObjects>(std::move(objects));
    worker_.post([held] {
        // Released in the reverse order of building: the authorised session before its authoriser.
        held->authorizedSession.reset();
        held->authorizer.reset();
        held->grantSource.reset();
        held->session.reset();
    });
}

}  // namespace app::agent
