// Test helper: a connection-spec provider creator of any id whose providers count their starts and stops
// (safe to read from any thread) and answer nothing; it keeps every provider it made, and makes
// none while refusing. For test programs only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/cda/JConnSpecProviderSimple.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"

namespace sockets::jinet::testing {

class JCountingSpecProviderCreator : public IConnectionSpecProviderCreator {
public:
    class Provider : public JConnSpecProviderSimple {
    public:
        Provider() : JConnSpecProviderSimple(std::make_shared<JInetProtocolJedi>(0)) {}

        void start() override { ++starts; }
        void stop() override { ++stops; }
        void acquireSpec(jscheduler::IScheduler* /*scheduler*/,
                         const IConnectionSpecListenerPtr& /*listener*/) override {}
        void cancelAcquire(jscheduler::IScheduler* /*scheduler*/,
                           IConnectionSpecListener* /*listener*/) override {}
        JAddressRegistry& targets() { return getTargets(); }

        std::atomic<uint32_t> starts{0};
        std::atomic<uint32_t> stops{0};
    };

    explicit JCountingSpecProviderCreator(uint32_t id) : id_(id) {}

    uint32_t getServiceId() const override { return id_; }
    IConnectionSpecProviderPtr createProvider(const TPortList& /*ports*/) override {
        if (refusing) {
            return nullptr;
        }
        const auto provider = std::make_shared<Provider>();
        std::lock_guard<std::mutex> guard(mutex_);
        made_.push_back(provider);
        return provider;
    }
    std::vector<std::shared_ptr<Provider>> made() {
        std::lock_guard<std::mutex> guard(mutex_);
        return made_;
    }

    std::atomic<bool> refusing{false};

private:
    const uint32_t id_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Provider>> made_;
};

}  // namespace sockets::jinet::testing
