// Test helpers: two bandwidth grant providers. FakeGrantProvider writes down every registration and
// release, refuses a chosen registration, and pushes scripted grants to a registered listener from a
// thread of its own. TokenBucketGrantProvider grants every registration one fixed amount at once, as
// a provider that divides a fixed bandwidth would; the throttle test and the benchmark use it.
// Safe from any thread. For test programs and benchmarks only.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {

class FakeGrantProvider : public bandwidthapi::IGrantProvider {
public:
    // One registration as the provider got it; the request's fields are copied out of the packed
    // record.
    struct Registration {
        uint32_t grantId;
        uint32_t reserved, direction, commonParam, directionParam, firstLimit, secondLimit;
        uint8_t firstFlag, secondFlag;
        bandwidthapi::IGrantListenerPtr listener;
    };

    // Registration number index (from 0) answers code, without an identifier.
    void refuse(size_t index, QDResultCode code) {
        std::lock_guard<std::mutex> guard(mutex_);
        refusals_[index] = code;
    }

    QDResult requestGrant(const bandwidthapi::BandwidthGrantRequest& request, uint32_t& grantId,
                          const bandwidthapi::IGrantListenerPtr& listener) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const size_t index = asked_++;
        const auto refusal = refusals_.find(index);
        if (refusal != refusals_.end()) {
            return refusal->second;
        }
        grantId = static_cast<uint32_t>(registrations_.size()) + 1;
        registrations_.push_back({grantId, request.reserved, request.direction, request.commonParam,
                                  request.directionParam, request.firstLimit, request.secondLimit,
                                  request.firstFlag, request.secondFlag, listener});
        return QDError::eNoError;
    }
    QDResult updateGrant(uint32_t /*grantId*/,
                         const bandwidthapi::BandwidthGrantRequest& /*request*/) override {
        return QDError::eNotImplemented;
    }
    QDResult releaseGrant(uint32_t grantId) override {
        std::lock_guard<std::mutex> guard(mutex_);
        released_.push_back(grantId);
        return QDError::eNoError;
    }

    std::vector<Registration> registrations() {
        std::lock_guard<std::mutex> guard(mutex_);
        return registrations_;
    }
    std::vector<uint32_t> released() {
        std::lock_guard<std::mutex> guard(mutex_);
        return released_;
    }
    // Pushes the amounts, in order, to the listener of the registration with grantId, from a thread
    // of the provider's own; returns once they are pushed.
    void push(uint32_t grantId, const std::vector<uint32_t>& amounts) {
        bandwidthapi::IGrantListenerPtr listener;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            listener = registrations_.at(grantId - 1).listener;
        }
        std::thread pusher([&] {
            for (const uint32_t amount : amounts) {
                (void)listener->onGrant(0, amount);
            }
        });
        pusher.join();
    }

private:
    std::mutex mutex_;
    size_t asked_ = 0;
    std::map<size_t, QDResultCode> refusals_;
    std::vector<Registration> registrations_;  // identifiers 1, 2, ... in order
    std::vector<uint32_t> released_;
};

class TokenBucketGrantProvider : public bandwidthapi::IGrantProvider {
public:
    // Every direction gets amount (in the provider's unit, 125 bytes a second) for good.
    explicit TokenBucketGrantProvider(uint32_t amount) : amount_(amount) {}

    QDResult requestGrant(const bandwidthapi::BandwidthGrantRequest& /*request*/, uint32_t& grantId,
                          const bandwidthapi::IGrantListenerPtr& listener) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            grantId = ++lastId_;
        }
        (void)listener->onGrant(0, amount_);
        return QDError::eNoError;
    }
    QDResult updateGrant(uint32_t /*grantId*/,
                         const bandwidthapi::BandwidthGrantRequest& /*request*/) override {
        return QDError::eNotImplemented;
    }
    QDResult releaseGrant(uint32_t /*grantId*/) override { return QDError::eNoError; }

private:
    const uint32_t amount_;
    std::mutex mutex_;
    uint32_t lastId_ = 0;
};

}  // namespace comm::http
