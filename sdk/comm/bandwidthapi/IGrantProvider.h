// An outside component that divides bandwidth between connections: each connection registers its
// sending and its receiving direction and is pushed grants for each. No implementation is part of
// this system; a session is given one from outside. Held by shared pointer; called on the
// session's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/bandwidthapi/IGrantListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::bandwidthapi {

// What a registration asks for, as the provider reads it: 26 bytes in this order, without padding.
// The meaning of the parameters, limits and flags is the provider's.
#pragma pack(push, 1)
struct BandwidthGrantRequest {
    static constexpr uint32_t kSending = 0;
    static constexpr uint32_t kReceiving = 1;
    // The largest signed 32-bit value: no limit of ours.
    static constexpr uint32_t kNoLimit = 0x7FFFFFFF;

    uint32_t reserved = 0;
    uint32_t direction = kSending;  // kSending or kReceiving
    uint32_t commonParam = 0;
    uint32_t directionParam = 0;  // the parameter of this direction
    uint32_t firstLimit = kNoLimit;
    uint32_t secondLimit = kNoLimit;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
};
#pragma pack(pop)
static_assert(sizeof(BandwidthGrantRequest) == 26, "the provider reads 26 bytes");

class CGrantProviderRpcBase : public QDObjectId<void> {};

class IGrantProvider : public CGrantProviderRpcBase {
public:
    // Registers one direction and writes its grant identifier (never 0) to grantId; from then on the
    // provider calls the listener's onGrant whenever the allowance changes.
    virtual QDResult requestGrant(const BandwidthGrantRequest& request, uint32_t& grantId,
                                  const IGrantListenerPtr& listener) = 0;
    // Changes what a registration asks for. Part of the provider's interface; this system never
    // calls it.
    virtual QDResult updateGrant(uint32_t grantId, const BandwidthGrantRequest& request) = 0;
    // Ends one registration; its listener hears nothing more.
    virtual QDResult releaseGrant(uint32_t grantId) = 0;
};

using IGrantProviderPtr = std::shared_ptr<IGrantProvider>;

}  // namespace comm::bandwidthapi
