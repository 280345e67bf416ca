// Test helper: a client of a connection-spec provider that records every spec it is answered with the
// thread it arrived on, and every failure; deliveries may be awaited from another thread. For test
// programs only.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sockets/jinet/connect/IConnectionSpecListener.h"
#include "sockets/jinet/interface/testing/JRecordingSpecStoreClient.h"

namespace sockets::jinet::testing {

class JRecordingSpecClient : public IConnectionSpecListener {
public:
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override { deliveries->add(spec); }
    void handleSpecAcquireFailed(const QDResult& failure) override {
        std::lock_guard<std::mutex> guard(mutex_);
        failures_.push_back(std::to_string(failure.getCode()) + " " + failure.getText());
    }

    std::vector<std::string> failures() {
        std::lock_guard<std::mutex> guard(mutex_);
        return failures_;
    }

    // Shared, so that they can be read after the client is gone.
    const std::shared_ptr<JSpecDeliveries> deliveries = std::make_shared<JSpecDeliveries>();

private:
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

}  // namespace sockets::jinet::testing
