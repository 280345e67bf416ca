// Test helpers for the connection-spec store: a protocol object reduced to its number and name,
// and a client that records every spec it is handed with the thread it came on. A client's
// deliveries may be awaited from another thread. For test programs only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sockets/jinet/interface/ISpecStoreListener.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"

namespace sockets::jinet::testing {

class JNamedProtocol : public IJInetProtocolAttributes {
public:
    JNamedProtocol(uint32_t id, const char* name) : id_(id), name_(name) {}
    uint32_t getProtocolId() const override { return id_; }
    const char* getProtocolName() const override { return name_; }

private:
    const uint32_t id_;
    const char* const name_;
};

inline std::shared_ptr<JNamedProtocol> httpsProtocol() {
    return std::make_shared<JNamedProtocol>(3, "HTTPS");
}
inline std::shared_ptr<JNamedProtocol> jediProtocol() {
    return std::make_shared<JNamedProtocol>(1, "Jedi");
}

// The calls a client received; shared, so that they can be read after the client is gone.
class JSpecDeliveries {
public:
    struct Delivery {
        JConnectionSpecPtr spec;
        std::thread::id thread;
    };

    void add(const JConnectionSpecPtr& spec) {
        std::lock_guard<std::mutex> guard(mutex_);
        deliveries_.push_back({spec, std::this_thread::get_id()});
        arrived_.notify_all();
    }
    std::vector<Delivery> all() {
        std::lock_guard<std::mutex> guard(mutex_);
        return deliveries_;
    }
    size_t count() { return all().size(); }
    // Waits until count deliveries have arrived; false when they do not within a minute (a hang).
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return deliveries_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;
};

class JRecordingSpecStoreClient : public ISpecStoreListener {
public:
    JRecordingSpecStoreClient() : deliveries(std::make_shared<JSpecDeliveries>()) {}

    void specStored(const JConnectionSpecPtr& spec) override { deliveries->add(spec); }

    const std::shared_ptr<JSpecDeliveries> deliveries;
};

}  // namespace sockets::jinet::testing
