/*
 * Assembles an NTLM client from newly made services: a DES-ECB encryptor factory, self-tested MD4
 * and MD5, an HMAC-MD5 signer factory and a random generator, all handed to the client's
 * initialize.
 */
#include "qdrt/crypto/QDNtlmClientFactory.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/ILibraryMgr.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"
#include "qdrt/crypto/QDEncryptorFactory.h"
#include "qdrt/crypto/QDHmacMd5Local.h"
#include "qdrt/crypto/QDMd4Local.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/QDNtlmClient.h"
#include "qdrt/crypto/QDRng.h"
#include "qdrt/crypto/QDSignerFactory.h"

namespace kelcrypto {
namespace openssl {

QDResult QDNtlmClientFactory::create(const QDString& user, const QDString& password, const QDString& domain,
                                     std::shared_ptr<QDNtlmClient>& out) {
    // Checked before anything is built, so a stopped library manager costs no allocation and
    // leaves out untouched.
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    auto client = std::make_shared<QDNtlmClient>();
    std::shared_ptr<IEncryptorFactory> encryptorFactory =
        std::make_shared<QDEncryptorFactory<QDDes56EcbLocalEncryptor>>();
    std::shared_ptr<IHash> md4;
    QD_RETURN_IF_ERROR(QDMd4Local::create(md4));
    std::shared_ptr<IHash> md5;
    QD_RETURN_IF_ERROR(QDMd5Local::create(md5));
    std::shared_ptr<ISignerFactory> signerFactory = std::make_shared<QDSignerFactory<QDHmacMd5Local>>();
    std::shared_ptr<IRng> rng;
    QD_RETURN_IF_ERROR(QDRng::create(rng));
    QD_RETURN_IF_ERROR(
        client->initialize(user, password, domain, encryptorFactory, md4, md5, signerFactory, rng));
    // out is written only here, after every step has succeeded, so each early return above leaves
    // the caller's pointer as it was.
    out = std::move(client);
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
