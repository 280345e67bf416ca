#pragma once

// Makes encryptors of one fixed cipher for a given key. Stateless; may be shared between threads.

#include "qdrt/core/QDResult.h"

#include <cstddef>
#include <memory>

class QDMemReader;

namespace kelcrypto {

class IEncryptor;
class IKey;

class IEncryptorFactory {
public:
    // Fills out with a new encryptor on success; leaves it as it was on failure.
    virtual QDResult create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                            std::shared_ptr<IEncryptor>& out, bool padding) = 0;
    virtual size_t keyLengthBytes() const = 0;
    virtual size_t ivLengthBytes() const = 0;
    virtual ~IEncryptorFactory() = default;
};

}  // namespace kelcrypto
