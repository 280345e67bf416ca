#include "app/agent/ObjectReleaser.h"

#include <utility>

#include "platform/threads/ThreadName.h"

namespace app::agent {

namespace {

constexpr char kThreadName[] = "AgentReleaser";

}  // namespace

ObjectReleaser::ObjectReleaser() : thread_([this] { run(); }) {}

ObjectReleaser::~ObjectReleaser() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ObjectReleaser::release(AgentObjects&& objects) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(objects));
    }
    wake_.notify_one();
}

void ObjectReleaser::run() {
    platform::threads::setCurrentThreadSystemName(kThreadName);
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        AgentObjects next = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        // Released in the reverse order of building: the authorised session before its authoriser.
        next.authorizedSession.reset();
        next.authorizer.reset();
        next.grantSource.reset();
        next.session.reset();
        hold.lock();
    }
}

}  // namespace app::agent
