#pragma once

// Any OpenSSL EVP cipher as an IDecryptor. Owns its cipher context; holds the key and the library
// manager for its whole life. Made only by create; one thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IDecryptor.h"
#include "qdrt/crypto/OpensslCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace kelcrypto {
namespace openssl {

class QDOpensslDecryptor : public IDecryptor {
public:
    // A new decryptor for cipher in out: 2021 when the library manager is not started; 2005 for a key
    // that is not symmetric or not of the cipher's key length, or an IV (the reader's available bytes,
    // not consumed) not of its IV length; OpenSSL failures with their error lines. out is left as it
    // was on failure.
    static QDResult create(const std::shared_ptr<IKey>& key, QDMemReader& iv, const EVP_CIPHER* cipher,
                           bool padding, std::shared_ptr<IDecryptor>& out);

    // One whole message: every available byte, the final step included.
    QDResultCode decrypt(QDMemReader& input, QDMemWriter& output) override;
    QDResult setIv(QDMemReader& iv) override;
    size_t keyLengthBytes() const override { return _cipher.keyLengthBytes(); }
    size_t blockSizeBytes() const override { return _cipher.blockSizeBytes(); }
    size_t ivSizeBytes() const override { return _cipher.ivSizeBytes(); }

private:
    QDOpensslDecryptor();

    OpensslCipher _cipher;  // the context, key and sizes
};

}  // namespace openssl
}  // namespace kelcrypto
