/*
 * Maps a host's public failure code to an internal one; any code that is no failure becomes
 * eSomeError.
 */
#include "endpoint/auth/HostFailureCode.h"

#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::auth {

QDResultCode hostFailureCode(vantor::RCode code) {
    if (!vantor::foundation::isError(static_cast<int>(code))) {
        return QDError::eSomeError;
    }
    return sdk::api::types::mapToResultCode(code);
}

}  // namespace endpoint::auth
