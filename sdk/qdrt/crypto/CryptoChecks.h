#pragma once

// The checks the crypto services share: the parameter check that names the expected and the actual
// value, the input limit of the data operations (encrypt, decrypt, update, final, hash, sign, verify),
// and the way a data operation's failure leaves it as a bare code after its full result has gone to
// the log.

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"

#include <cstddef>

// As QD_CHECK_PARAMETER (2005 "Parameter check "<condition>" failed at <location>."), followed by the
// printf-style line detailFormat that gives the expected and the actual value.
#define KELCRYPTO_CHECK_PARAMETER(condition, detailFormat, ...)                                         \
    do {                                                                                                \
        if (!(condition)) {                                                                             \
            QDResult kelcryptoCheck_ = qdCheckFailure(QDError::eBadParameter, #condition, QD_LOCATION); \
            (void)kelcryptoCheck_.appendText(detailFormat, __VA_ARGS__);                                \
            return kelcryptoCheck_;                                                                     \
        }                                                                                               \
    } while (false)

namespace kelcrypto {

// The largest input one call accepts: 2^28 - 1 bytes.
constexpr size_t kMaxInputBytes = 0x0FFFFFFF;

// 2000, or 2005 "Input is too large: Max allowed <268435455>. Actual <size>." when size is above
// kMaxInputBytes.
QDResult checkInputSize(size_t size);

// Logs failure at level 3 and answers its code.
QDResultCode logFailure(const QDResult& failure);

}  // namespace kelcrypto
