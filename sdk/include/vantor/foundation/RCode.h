// The public result code of every exported function and public operation, and its blocks.
//
// 2000 is the plain success and no code up to 2000 is an error (1000-1299 are status answers); 2001
// and above are errors. Every error category owns a block of public codes; the library translates its
// internal codes into them at its boundary. Compiled into the host: this header uses C types only.
#pragma once

#include <stdint.h>

namespace vantor {

typedef uint32_t RCode;

// The public blocks, first and last code of each.
const RCode kRCodeNone = 0;
const RCode kRCodeStatusFirst = 1000;  // no, yes, less, greater, equal, in progress, truncated, need data
const RCode kRCodeStatusLast = 1099;
const RCode kRCodeNetworkStatusFirst = 1100;
const RCode kRCodeNetworkStatusLast = 1199;
const RCode kRCodeHttpSuccessFirst = 1200;  // 1000 plus the HTTP status
const RCode kRCodeHttpSuccessLast = 1299;
const RCode kRCodeSuccess = 2000;
const RCode kRCodeBasicErrorFirst = 2001;
const RCode kRCodeBasicErrorLast = 2099;
const RCode kRCodeThreadErrorFirst = 2100;
const RCode kRCodeThreadErrorLast = 2199;
const RCode kRCodeProcessErrorFirst = 2200;
const RCode kRCodeProcessErrorLast = 2299;
const RCode kRCodeNetworkErrorFirst = 2300;
const RCode kRCodeNetworkErrorLast = 2399;
const RCode kRCodeSecurityErrorFirst = 2400;
const RCode kRCodeSecurityErrorLast = 2499;
const RCode kRCodeOsSecurityErrorFirst = 2500;
const RCode kRCodeOsSecurityErrorLast = 2599;
const RCode kRCodeComponentConnectionErrorFirst = 2600;
const RCode kRCodeComponentConnectionErrorLast = 2699;
const RCode kRCodeDeviceErrorFirst = 2700;
const RCode kRCodeDeviceErrorLast = 2799;
const RCode kRCodeCompressionErrorFirst = 2800;
const RCode kRCodeCompressionErrorLast = 2899;
const RCode kRCodeScreenSharingErrorFirst = 2900;
const RCode kRCodeScreenSharingErrorLast = 2999;
const RCode kRCodeHttpFailureFirst = 3000;  // 3000 plus the HTTP status; 3000 itself is an unknown status
const RCode kRCodeHttpFailureLast = 3599;
const RCode kRCodeVoiceErrorFirst = 3600;
const RCode kRCodeVoiceErrorLast = 3699;
const RCode kRCodeMulticastErrorFirst = 6000;
const RCode kRCodeMulticastErrorLast = 6999;
const RCode kRCodeBrokerErrorFirst = 7000;
const RCode kRCodeBrokerErrorLast = 7999;
const RCode kRCodeRemoteCallErrorFirst = 8000;
const RCode kRCodeRemoteCallErrorLast = 8999;

namespace foundation {

// True for a failure: a code above 2000. Takes an int, so a host may pass a code it keeps signed.
inline bool isError(const int& code) {
    return code > static_cast<int>(kRCodeSuccess);
}

}  // namespace foundation
}  // namespace vantor
