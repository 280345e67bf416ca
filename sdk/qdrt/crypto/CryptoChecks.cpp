/*
 * Implements the shared input-size limit and the helper that logs a data operation's failed
 * result, then reduces it to its code.
 */
#include "qdrt/crypto/CryptoChecks.h"

namespace kelcrypto {

QDResult checkInputSize(size_t size) {
    if (size > kMaxInputBytes) {
        return QDResult(QDError::eBadParameter, "Input is too large: Max allowed <%zu>. Actual <%zu>.",
                        kMaxInputBytes, size);
    }
    return QDError::eNoError;
}

QDResultCode logFailure(const QDResult& failure) {
    failure.logError(nullptr);
    return failure.getCode();
}

}  // namespace kelcrypto
