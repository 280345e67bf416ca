#pragma once

// HMAC (RFC 2104) over any IHash, as a signer and a verifier. Creation keys it and feeds the inner pad
// into the hash, and one sign or verify consumes that state: make a fresh object for every MAC. Owns
// the key and outer pad (secure blocks) and shares the hash, whose state it drives. Made only by
// create; one thread at a time.

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/ISigner.h"
#include "qdrt/crypto/IVerifier.h"
#include "qdrt/memory/QDMemBlock.h"

#include <cstddef>
#include <memory>

namespace kelcrypto {

class IHash;
class IKey;

class QDHmacLocal : public ISigner, public IVerifier, private QDNoncopyable {
public:
    // A new HMAC over hash keyed with key, in out: 2004 when it cannot be allocated; initialize's
    // failures handed up, out then left as it was.
    static QDResult create(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                           size_t minKeySizeBytes, std::shared_ptr<ISigner>& out);
    static QDResult create(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                           size_t minKeySizeBytes, std::shared_ptr<IVerifier>& out);

    // 2005 for a key that is not symmetric or shorter than minKeySizeBytes. A key longer than the
    // hash's block is replaced by its digest. Feeds the inner pad into the hash.
    QDResult initialize(const std::shared_ptr<IKey>& key, size_t minKeySizeBytes);

    // The MAC of every available byte of data at the writer's position (macSizeBytes bytes). 2005 for
    // 2^28 bytes or more, 2035 before initialize.
    QDResultCode sign(QDMemReader& data, QDMemWriter& mac) override;
    // 2000 when the next macSizeBytes bytes of mac (which must be all it has) are the MAC of data,
    // 2022 when not; 2005 for a MAC of another size.
    QDResultCode verify(QDMemReader& data, QDMemReader& mac) override;
    // Nothing sets it: 0.
    size_t auxSizeBytes() const override { return _auxSizeBytes; }
    size_t macSizeBytes() const override { return _macSizeBytes; }
    size_t blockSizeBytes() const override { return _blockSizeBytes; }

private:
    explicit QDHmacLocal(std::shared_ptr<IHash> hash);

    static QDResult _make(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                          size_t minKeySizeBytes, std::shared_ptr<QDHmacLocal>& out);
    // H(K xor opad, H(K xor ipad, data)) into mac; failures are logged by the hash, and answered.
    QDResultCode _computeMac(QDMemReader& data, QDMemWriter& mac);

    std::shared_ptr<IHash> _hash;  // the underlying hash, carrying the inner digest between calls
    QDMemBlock _key;               // the key, or its digest when longer than a block; secure
    size_t _macSizeBytes = 0;      // the hash's digest size
    size_t _blockSizeBytes = 0;    // the hash's block size
    size_t _auxSizeBytes = 0;      // never set
    bool _initialised = false;     // the inner pad has been fed
    QDMemBlock _outerPad;          // block-size bytes: the zero-padded key xor 0x5c; secure
};

}  // namespace kelcrypto
