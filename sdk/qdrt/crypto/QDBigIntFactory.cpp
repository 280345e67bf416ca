/*
 * Builds QDBigInt numbers for the IBigIntFactory interface. Each create form first calls
 * QDBigInt::create, then the text and byte forms run the matching conversion on that number. A
 * failure from either step is handed back, and out is not reset: a failed conversion leaves out
 * holding the number that create gave it.
 */
#include "qdrt/crypto/QDBigIntFactory.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/QDBigInt.h"

namespace kelcrypto {
namespace openssl {

// The factory has no state, so this only replaces whatever out held and cannot fail.
QDResult QDBigIntFactory::create(std::shared_ptr<IBigIntFactory>& out) {
    out = std::make_shared<QDBigIntFactory>();
    return QDError::eNoError;
}

QDResult QDBigIntFactory::create(std::shared_ptr<IBigInt>& out) {
    QD_RETURN_IF_ERROR(QDBigInt::create(out));
    return QDError::eNoError;
}

QDResult QDBigIntFactory::createFromBytes(QDMemReader& input, std::shared_ptr<IBigInt>& out) {
    QD_RETURN_IF_ERROR(QDBigInt::create(out));
    // fromBytes reads from input, so the caller's reader is advanced past the bytes it took.
    QD_RETURN_IF_ERROR(out->fromBytes(input));
    return QDError::eNoError;
}

QDResult QDBigIntFactory::createFromHex(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) {
    QD_RETURN_IF_ERROR(QDBigInt::create(out));
    QD_RETURN_IF_ERROR(out->fromHex(text));
    return QDError::eNoError;
}

QDResult QDBigIntFactory::createFromDecimal(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) {
    QD_RETURN_IF_ERROR(QDBigInt::create(out));
    QD_RETURN_IF_ERROR(out->fromDecimal(text));
    return QDError::eNoError;
}

QDResult QDBigIntFactory::createFromBase64(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) {
    QD_RETURN_IF_ERROR(QDBigInt::create(out));
    QD_RETURN_IF_ERROR(out->fromBase64(text));
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
