// Translation of result codes at the library's boundary: internal codes (QDResultCode) into the public
// vantor::RCode and back. Pure functions; any thread.
#pragma once

#include <vantor/foundation/RCode.h>

#include "qdrt/core/QDResultCode.h"

namespace endpoint::sdk::api::types {

// The public code of an internal one; 2001 for an internal code outside the translated ranges. A code
// past the first hundred of its internal range lands in the following public block.
vantor::RCode mapToRCode(QDResultCode code);

// The internal code of a public one; 2001 for a public code outside the public blocks and for the
// public codes that have no internal counterpart.
QDResultCode mapToResultCode(vantor::RCode code);

}  // namespace endpoint::sdk::api::types
