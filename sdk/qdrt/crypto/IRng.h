#pragma once

// A source of cryptographically strong random numbers.

#include "qdrt/core/QDResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class QDMemWriter;

namespace kelcrypto {

class IBigInt;

class IRng {
public:
    virtual ~IRng() = default;

    // numBytes random bytes at the writer's position.
    virtual QDResult generate(size_t numBytes, QDMemWriter& output) = 0;
    // A non-negative big integer made of numBytes random bytes (big-endian magnitude).
    virtual QDResult generate(size_t numBytes, std::shared_ptr<IBigInt>& out) = 0;
    virtual QDResult generateUInt8(uint8_t& value) = 0;
    virtual QDResult generateUInt16(uint16_t& value) = 0;
    virtual QDResult generateUInt32(uint32_t& value) = 0;
    virtual QDResult generateUInt64(uint64_t& value) = 0;
};

}  // namespace kelcrypto
