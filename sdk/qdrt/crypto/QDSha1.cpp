/*
 * Binds OpenSSL's SHA-1 digest to the generic hash wrapper and answers its digest size; both
 * refuse to work before the library manager is started.
 */
#include "qdrt/crypto/QDSha1.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/crypto/QDOpensslHash.h"

#include <openssl/evp.h>

namespace kelcrypto {
namespace openssl {

QDResult QDSha1::create(std::shared_ptr<IHash>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_RETURN_IF_ERROR(QDOpensslHash::create(EVP_sha1(), out));
    return QDError::eNoError;
}

size_t QDSha1::getDigestSize() {
    QD_REQUIRE(LibraryMgr::getInstance()->isStarted());
    int size = EVP_MD_get_size(EVP_sha1());
    // EVP_MD_get_size answers a negative value on failure, and 0 is then returned in place of a
    // size.
    if (size < 0) {
        appendOpensslErrors(QDError::eSomeError).logError("%s - Failed call to OpenSSL", QD_LOCATION_TEXT);
        return 0;
    }
    return static_cast<size_t>(size);
}

}  // namespace openssl
}  // namespace kelcrypto
