#pragma once

// MD5 (RFC 1321) in the library's own code, as an incremental IHash: HMAC-MD5, the NTLM2 session
// response and the settings store's digest check. Made only by create; one thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/QDLocalMdHash.h"

#include <memory>

namespace kelcrypto {

class QDMd5Local : public QDLocalMdHash {
public:
    // A new, self-tested MD5 in out; 2004 when it cannot be allocated, the self-test's 2020 passed up.
    // out is left as it was on failure.
    static QDResult create(std::shared_ptr<IHash>& out);
    static size_t getDigestSize() { return kDigestSizeBytes; }

private:
    friend class QDLocalMdHash;  // createDigest makes the object

    QDMd5Local();
};

}  // namespace kelcrypto
