#pragma once

// Decryptors fixed to AES-128 in 8-bit cipher feedback mode (16-byte key, 16-byte IV, block size 1):
// the settings store's value encryption. No state: static functions only.

#include "qdrt/core/QDResult.h"

#include <cstddef>
#include <memory>

class QDMemReader;

namespace kelcrypto {

class IDecryptor;
class IKey;

namespace openssl {

class QDAes128Cfb8Decryptor {
public:
    QDAes128Cfb8Decryptor() = delete;

    // 2021 when the library manager is not started; otherwise QDOpensslDecryptor::create with AES-128-CFB8.
    static QDResult create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                           std::shared_ptr<IDecryptor>& out, bool padding);
    // 16 and 16. The library manager must be started (a failed requirement otherwise).
    static size_t getKeyLength();
    static size_t getIvLength();
};

}  // namespace openssl
}  // namespace kelcrypto
