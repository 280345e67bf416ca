// Test helper: makes FakeHttpsManagedHost hosts and keeps them in order; it can be told to fail, or
// to have each new host's connection fail inside connect. Safe to use from any thread. For test
// programs only.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/http/IHttpsManagedHostFactory.h"
#include "comm/http/testing/FakeHttpsManagedHost.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {

class FakeHttpsManagedHostFactory : public IHttpsManagedHostFactory {
public:
    QDResult createManagedHost(sockets::jscheduler::IScheduler* scheduler,
                               const std::weak_ptr<IHttpsManagedHostListener>& listener,
                               IHttpsManagedHostPtr& host) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (createResult._isQDResultError()) {
            return createResult;
        }
        const auto made = std::make_shared<FakeHttpsManagedHost>(scheduler, listener, connectFailsAtOnce);
        hosts_.push_back(made);
        host = made;
        return QDError::eNoError;
    }

    // Every host made, in order.
    std::vector<FakeHttpsManagedHostPtr> hosts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return hosts_;
    }
    FakeHttpsManagedHostPtr host(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return index < hosts_.size() ? hosts_[index] : nullptr;
    }

    // Set while no host is being made: what creation answers, and whether new hosts fail to connect
    // inside connect.
    QDResult createResult{QDError::eNoError};
    bool connectFailsAtOnce = false;

private:
    std::mutex mutex_;
    std::vector<FakeHttpsManagedHostPtr> hosts_;  // guarded by mutex_
};

using FakeHttpsManagedHostFactoryPtr = std::shared_ptr<FakeHttpsManagedHostFactory>;

}  // namespace comm::http
