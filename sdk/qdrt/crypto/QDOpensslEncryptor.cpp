/*
 * Puts an OpensslCipher set for encryption behind IEncryptor. create refuses to build before the
 * library manager is started, then sets up the cipher. encrypt and setIv are passed straight to
 * that cipher.
 */
#include "qdrt/crypto/QDOpensslEncryptor.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"

#include <new>

namespace kelcrypto {
namespace openssl {

QDOpensslEncryptor::QDOpensslEncryptor() : _cipher(OpensslCipher::Direction::eEncrypt) {}

QDResult QDOpensslEncryptor::create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                                    const EVP_CIPHER* cipher, bool padding,
                                    std::shared_ptr<IEncryptor>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Allocation failure comes back as 2004; a failed set-up drops made, and out keeps its old
    // value.
    std::shared_ptr<QDOpensslEncryptor> made(new (std::nothrow) QDOpensslEncryptor());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(made->_cipher.setUp(key, iv, cipher, padding));
    out = std::move(made);
    return QDError::eNoError;
}

QDResultCode QDOpensslEncryptor::encrypt(QDMemReader& input, QDMemWriter& output) {
    return _cipher.run(input, output);
}

QDResult QDOpensslEncryptor::setIv(QDMemReader& iv) {
    return _cipher.setIv(iv);
}

}  // namespace openssl
}  // namespace kelcrypto
