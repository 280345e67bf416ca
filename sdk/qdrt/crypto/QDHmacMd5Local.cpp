/*
 * Builds HMAC-MD5 by creating a new QDMd5Local and keying a QDHmacLocal over it with a 16-byte
 * minimum. Each object made therefore has a hash of its own.
 */
#include "qdrt/crypto/QDHmacMd5Local.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDHmacLocal.h"
#include "qdrt/crypto/QDMd5Local.h"

namespace kelcrypto {

namespace {

// One template serves both creators; the type of out selects the matching QDHmacLocal::create
// overload.
template <class Out>
QDResult createHmacMd5(const std::shared_ptr<IKey>& key, std::shared_ptr<Out>& out) {
    std::shared_ptr<IHash> md5;
    QD_RETURN_IF_ERROR(QDMd5Local::create(md5));
    QD_RETURN_IF_ERROR(QDHmacLocal::create(key, md5, QDHmacMd5Local::kMinKeySizeBytes, out));
    return QDError::eNoError;
}

}  // namespace

QDResult QDHmacMd5Local::create(const std::shared_ptr<IKey>& key, std::shared_ptr<ISigner>& out) {
    return createHmacMd5(key, out);
}

QDResult QDHmacMd5Local::create(const std::shared_ptr<IKey>& key, std::shared_ptr<IVerifier>& out) {
    return createHmacMd5(key, out);
}

}  // namespace kelcrypto
