// The failure results of the socket layer. Their texts read "<message> in <location>", where the
// message made from a system error number is "<system text>, err=<number>", or, after a prefix,
// "<prefix> [<system text>, err=<number>]". Pass the location as QD_LOCATION.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jscheduler {

// The system's text for an error number.
QDString socketErrorText(int error);

// code with "<message> in <location>".
QDResult socketFailure(QDResultCode code, const char* message, const char* file, uint32_t line,
                       const char* function);
// code with the message made from the error number and an optional prefix (may be null).
QDResult socketSystemFailure(QDResultCode code, const char* prefix, int error, const char* file,
                             uint32_t line, const char* function);

}  // namespace sockets::jscheduler
