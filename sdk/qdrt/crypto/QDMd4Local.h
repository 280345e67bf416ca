#pragma once

// MD4 (RFC 1320) in the library's own code, as an incremental IHash: the NT password hash of the NTLM
// client. Made only by create; one thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/QDLocalMdHash.h"

#include <memory>

namespace kelcrypto {

class QDMd4Local : public QDLocalMdHash {
public:
    // A new, self-tested MD4 in out; 2004 when it cannot be allocated, the self-test's 2020 passed up.
    // out is left as it was on failure.
    static QDResult create(std::shared_ptr<IHash>& out);
    static size_t getDigestSize() { return kDigestSizeBytes; }

private:
    friend class QDLocalMdHash;  // createDigest makes the object

    QDMd4Local();
};

}  // namespace kelcrypto
