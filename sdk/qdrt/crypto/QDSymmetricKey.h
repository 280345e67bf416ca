#pragma once

// A symmetric key: its bytes in a secure block, wiped when the key is freed. Ciphers and signers read
// the bytes through getKeyBlock. Made only by create; immutable afterwards.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/memory/QDMemBlock.h"

#include <cstddef>
#include <memory>

class QDMemReader;
class QDString;

namespace kelcrypto {

class QDSymmetricKey : public IKey {
public:
    // Each fills out with a new key; a failed decoding or copy is handed up and out left as it was.
    // From hexadecimal digits (an even number of them, either case).
    static QDResult create(const QDString& hexDigits, std::shared_ptr<IKey>& out);
    // All bytes of the block.
    static QDResult create(const QDMemBlock& bytes, std::shared_ptr<IKey>& out);
    // All available bytes of the reader, which moves past them.
    static QDResult create(QDMemReader& reader, std::shared_ptr<IKey>& out);
    // count bytes of the reader, which moves past them.
    static QDResult create(QDMemReader& reader, size_t count, std::shared_ptr<IKey>& out);

    uint32_t type() const override { return eSymmetric; }
    size_t sizeBytes() const override { return _keyBlock.getSize(); }

    const QDMemBlock& getKeyBlock() const { return _keyBlock; }

private:
    QDSymmetricKey();

    QDMemBlock _keyBlock;  // the key bytes; secure
};

}  // namespace kelcrypto
