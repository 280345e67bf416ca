#pragma once

// Checks a message authentication code over a reader's available bytes.

#include "qdrt/core/QDResult.h"

#include <cstddef>

class QDMemReader;

namespace kelcrypto {

class IVerifier {
public:
    virtual ~IVerifier() = default;

    // 2000 when mac holds the MAC of data, 2022 when it does not. Other failures are logged at level 3
    // before their code is returned.
    virtual QDResultCode verify(QDMemReader& data, QDMemReader& mac) = 0;
    virtual size_t auxSizeBytes() const = 0;
    virtual size_t macSizeBytes() const = 0;
    // The block length of the underlying hash.
    virtual size_t blockSizeBytes() const = 0;
};

}  // namespace kelcrypto
