#pragma once

// Makes signers of one fixed algorithm for a given key. Stateless; may be shared between threads.

#include "qdrt/core/QDResult.h"

#include <memory>

namespace kelcrypto {

class IKey;
class ISigner;

class ISignerFactory {
public:
    // Fills out with a new signer on success; leaves it as it was on failure.
    virtual QDResult create(const std::shared_ptr<IKey>& key, std::shared_ptr<ISigner>& out) = 0;
    virtual ~ISignerFactory() = default;
};

}  // namespace kelcrypto
