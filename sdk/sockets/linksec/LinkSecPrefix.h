// The TLS link's log prefix, which begins every failure text and log line of the link, and the
// failure that starts with it.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"

namespace linksec {

// Begins every failure text and log line of the TLS link.
inline constexpr char kLogPrefix[] = "## SLS ";

}  // namespace linksec

// A failure that starts here: `code` with the text "## SLS " followed by the location.
#define LINKSEC_FAILURE(code) QDResult((code), "%s %s", ::linksec::kLogPrefix, QD_LOCATION_TEXT)
