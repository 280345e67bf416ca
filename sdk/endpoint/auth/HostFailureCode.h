// The internal code of a failure that a host reports with a public code. A host that passes a code
// that is no failure (2000, a status answer, 0) still means that it failed: such a code becomes 2001,
// so that nobody waiting on the outcome hears "failed" with a code that reads as success.
#pragma once

#include <vantor/foundation/RCode.h>

#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {

QDResultCode hostFailureCode(vantor::RCode code);

}  // namespace endpoint::auth
