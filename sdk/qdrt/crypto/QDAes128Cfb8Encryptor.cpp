/*
 * Builds encryptors fixed to AES-128-CFB8 by handing OpenSSL's cipher description to
 * QDOpensslEncryptor::create. It also answers that cipher's key and IV lengths.
 */
#include "qdrt/crypto/QDAes128Cfb8Encryptor.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/QDOpensslEncryptor.h"

#include <openssl/evp.h>

namespace kelcrypto {
namespace openssl {

QDResult QDAes128Cfb8Encryptor::create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                                       std::shared_ptr<IEncryptor>& out, bool padding) {
    // This is checked before EVP_aes_128_cfb8 is called, so an unstarted library gives
    // ePreconditionFailed rather than a failed requirement.
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_RETURN_IF_ERROR(QDOpensslEncryptor::create(key, iv, EVP_aes_128_cfb8(), padding, out));
    return QDError::eNoError;
}

size_t QDAes128Cfb8Encryptor::getKeyLength() {
    QD_REQUIRE(LibraryMgr::getInstance()->isStarted());
    return static_cast<size_t>(EVP_CIPHER_get_key_length(EVP_aes_128_cfb8()));
}

size_t QDAes128Cfb8Encryptor::getIvLength() {
    QD_REQUIRE(LibraryMgr::getInstance()->isStarted());
    return static_cast<size_t>(EVP_CIPHER_get_iv_length(EVP_aes_128_cfb8()));
}

}  // namespace openssl
}  // namespace kelcrypto
