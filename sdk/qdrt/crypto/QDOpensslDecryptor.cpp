/*
 * Puts an OpensslCipher set for decryption behind IDecryptor. create checks the library manager,
 * allocates the object and sets up the cipher with key, IV and padding. Every later call is passed
 * straight to the cipher.
 */
#include "qdrt/crypto/QDOpensslDecryptor.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"

#include <new>

namespace kelcrypto {
namespace openssl {

QDOpensslDecryptor::QDOpensslDecryptor() : _cipher(OpensslCipher::Direction::eDecrypt) {}

QDResult QDOpensslDecryptor::create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                                    const EVP_CIPHER* cipher, bool padding,
                                    std::shared_ptr<IDecryptor>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // nothrow new turns an allocation failure into a 2004 result instead of an exception; out is
    // assigned only after set-up succeeds.
    std::shared_ptr<QDOpensslDecryptor> made(new (std::nothrow) QDOpensslDecryptor());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(made->_cipher.setUp(key, iv, cipher, padding));
    out = std::move(made);
    return QDError::eNoError;
}

QDResultCode QDOpensslDecryptor::decrypt(QDMemReader& input, QDMemWriter& output) {
    return _cipher.run(input, output);
}

QDResult QDOpensslDecryptor::setIv(QDMemReader& iv) {
    return _cipher.setIv(iv);
}

}  // namespace openssl
}  // namespace kelcrypto
