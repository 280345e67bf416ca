#pragma once

// Digests fixed to SHA-1 (digest 20 bytes, block 64): the WebSocket handshake of the connection core.
// No state: static functions only.

#include "qdrt/core/QDResult.h"

#include <cstddef>
#include <memory>

namespace kelcrypto {

class IHash;

namespace openssl {

class QDSha1 {
public:
    QDSha1() = delete;

    // 2021 when the library manager is not started; otherwise QDOpensslHash::create with SHA-1.
    static QDResult create(std::shared_ptr<IHash>& out);
    // 20. The library manager must be started (a failed requirement otherwise); should OpenSSL report a
    // negative size, its errors are logged and the answer is 0.
    static size_t getDigestSize();
};

}  // namespace openssl
}  // namespace kelcrypto
