#pragma once

// Computes a message authentication code over a reader's available bytes.

#include "qdrt/core/QDResult.h"

#include <cstddef>

class QDMemReader;
class QDMemWriter;

namespace kelcrypto {

class ISigner {
public:
    virtual ~ISigner() = default;

    // Writes the MAC of all available bytes of data at the writer's position. A failure is logged at
    // level 3 before its code is returned.
    virtual QDResultCode sign(QDMemReader& data, QDMemWriter& mac) = 0;
    virtual size_t auxSizeBytes() const = 0;
    virtual size_t macSizeBytes() const = 0;
    // The block length of the underlying hash.
    virtual size_t blockSizeBytes() const = 0;
};

}  // namespace kelcrypto
