#pragma once

// HMAC-MD5 (RFC 2104 over the library's own MD5) for keys of at least 16 bytes: the NTLMv2 responses.
// No instances: the home of the two creators.

#include "qdrt/core/QDResult.h"

#include <memory>

namespace kelcrypto {

class IKey;
class ISigner;
class IVerifier;

class QDHmacMd5Local {
public:
    QDHmacMd5Local() = delete;

    // The shortest key accepted.
    static constexpr size_t kMinKeySizeBytes = 16;

    // A new QDMd5Local keyed into a QDHmacLocal, in out; failures handed up, out then left as it was.
    static QDResult create(const std::shared_ptr<IKey>& key, std::shared_ptr<ISigner>& out);
    static QDResult create(const std::shared_ptr<IKey>& key, std::shared_ptr<IVerifier>& out);
};

}  // namespace kelcrypto
