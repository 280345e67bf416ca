// The public result code of every exported function and public operation, its blocks and its named codes.
//
// 2000 is the plain success and no code up to 2000 is an error (1000-1299 are status answers); 2001
// and above are errors. Every error category owns a block of public codes; the library translates its
// internal codes into them at its boundary. A code that has a name has one constant here, named as the
// object binding's error table names it; code outside this table uses the constant, never the number.
// Compiled into the host: this header uses C types only.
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

// The named codes, block by block; the compression, screen-sharing, voice, multicast, broker and
// remote-call blocks have none.

// Status answers.
const RCode kRCodeNo = 1000;
const RCode kRCodeYes = 1001;
const RCode kRCodeLessThan = 1002;
const RCode kRCodeGreaterThan = 1003;
const RCode kRCodeEqualTo = 1004;
const RCode kRCodeInProgress = 1005;
const RCode kRCodeTruncated = 1006;
const RCode kRCodeNeedData = 1007;

// Network status.
const RCode kRCodeFlushNone = 1100;
const RCode kRCodeFlushSome = 1101;
const RCode kRCodeFlushAll = 1102;

// HTTP success (1000 plus the status).
const RCode kRCodeOK = 1200;
const RCode kRCodeCreated = 1201;
const RCode kRCodeAccepted = 1202;
const RCode kRCodeNonAuthoritative = 1203;
const RCode kRCodeNoContent = 1204;
const RCode kRCodeResetContent = 1205;
const RCode kRCodePartialContent = 1206;

// Basic errors.
const RCode kRCodeInternalError = 2001;
const RCode kRCodeNullPointer = 2002;
const RCode kRCodeInvalidHandle = 2003;
const RCode kRCodeOutOfMemory = 2004;
const RCode kRCodeInvalidParameter = 2005;
const RCode kRCodeNoAccess = 2006;
const RCode kRCodeNotInitialized = 2007;
const RCode kRCodeNotFound = 2008;
const RCode kRCodeExists = 2009;
const RCode kRCodeIOError = 2010;
const RCode kRCodeTooMany = 2011;
const RCode kRCodeBusy = 2012;
const RCode kRCodeIncomplete = 2013;
const RCode kRCodeEnd = 2014;
const RCode kRCodeDiskFull = 2015;
const RCode kRCodeInvalidIndex = 2016;
const RCode kRCodeInvalidFormat = 2017;
const RCode kRCodeNotImplemented = 2018;
const RCode kRCodeInvalidStatus = 2019;
const RCode kRCodeUnexpected = 2020;
const RCode kRCodePreconditionFailed = 2021;
const RCode kRCodeVerifyFailed = 2022;
const RCode kRCodeRPC = 2023;
const RCode kRCodeTimeout = 2024;
const RCode kRCodeInvalidProtocol = 2025;
const RCode kRCodeInvalidType = 2026;
const RCode kRCodeNotAllowed = 2027;
const RCode kRCodeUserCanceled = 2028;
const RCode kRCodeInUse = 2029;
const RCode kRCodeWriteProtect = 2030;
const RCode kRCodeNotReady = 2031;
const RCode kRCodeExpected = 2032;
const RCode kRCodeTooLong = 2033;
const RCode kRCodeInvalidSequence = 2034;
const RCode kRCodeInvalidState = 2035;
const RCode kRCodeInvalidAddress = 2036;
const RCode kRCodeInterrupted = 2037;
const RCode kRCodeNotAvailable = 2038;
const RCode kRCodeOutOfRange = 2039;

// Thread errors.
const RCode kRCodeNotRunning = 2101;
const RCode kRCodeCantJoinCurrent = 2102;
const RCode kRCodeWaitFailed = 2103;
const RCode kRCodeWaitAbandoned = 2105;
const RCode kRCodeCanceled = 2106;
const RCode kRCodeWaitObject = 2107;

// Process errors.
const RCode kRCodeStillRunning = 2200;
const RCode kRCodeCurrentProcess = 2201;
const RCode kRCodeSignaled = 2202;

// Network errors.
const RCode kRCodeSocketError = 2300;
const RCode kRCodeUnknownHost = 2301;
const RCode kRCodeConnectError = 2302;
const RCode kRCodeSSLError = 2303;
const RCode kRCodeHTTPError = 2304;
const RCode kRCodeAuthError = 2305;

// Security errors.
const RCode kRCodeInvalidCertificate = 2400;
const RCode kRCodeCertificateExpired = 2401;
const RCode kRCodeInvalidAlgorithm = 2402;
const RCode kRCodeInvalidKey = 2403;
const RCode kRCodeInvalidKeySize = 2404;
const RCode kRCodeInvalidBlockSize = 2405;
const RCode kRCodeIntegrityFailed = 2406;
const RCode kRCodeAuthFailed = 2407;
const RCode kRCodeCertificateNotYetValid = 2408;
const RCode kRCodeNotYetValid = 2409;
const RCode kRCodeExpired = 2410;

// Operating-system security errors.
const RCode kRCodeDenyOnly = 2500;
const RCode kRCodeDisabled = 2501;
const RCode kRCodeRestricted = 2502;
const RCode kRCodeNotAdmin = 2503;

// Component connection errors.
const RCode kRCodeNullAdapter = 2600;
const RCode kRCodeDeadObject = 2601;
const RCode kRCodeNotRetained = 2602;
const RCode kRCodeServerException = 2603;
const RCode kRCodeSerializeError = 2604;
const RCode kRCodeParseError = 2605;
const RCode kRCodeCallToInprocMethod = 2606;
const RCode kRCodeAuthenticationFailed = 2607;
const RCode kRCodeUnexpectedNilResult = 2611;
const RCode kRCodeCease = 2621;

// Device errors.
const RCode kRCodeDeviceError = 2700;
const RCode kRCodeDeviceShutdown = 2701;
const RCode kRCodeDeviceNotReady = 2702;
const RCode kRCodeConnectionRefused = 2703;
const RCode kRCodeConnectionTimeout = 2704;
const RCode kRCodeConnectionReset = 2705;
const RCode kRCodeConnectionExists = 2706;
const RCode kRCodeConnectionAborted = 2707;
const RCode kRCodeAddressInUse = 2708;
const RCode kRCodeAddressUnreachable = 2709;
const RCode kRCodeLostConnection = 2710;
const RCode kRCodeUnableToInitialize = 2711;

// HTTP failures (3000 plus the status).
const RCode kRCodeHttpUnknownStatus = 3000;
const RCode kRCodeHttpMultipleChoices = 3300;
const RCode kRCodeHttpPermanentRedirect = 3301;
const RCode kRCodeHttpFound = 3302;
const RCode kRCodeHttpResponseRedirect = 3303;
const RCode kRCodeHttpNotModified = 3304;
const RCode kRCodeHttpUseProxy = 3305;
const RCode kRCodeHttpTempRedirect = 3307;
const RCode kRCodeHttpBadRequest = 3400;
const RCode kRCodeHttpUnauthorized = 3401;
const RCode kRCodeHttpForbidden = 3403;
const RCode kRCodeHttpNotFound = 3404;
const RCode kRCodeHttpNotAllowed = 3405;
const RCode kRCodeHttpNotAcceptable = 3406;
const RCode kRCodeHttpProxyAuthRequired = 3407;
const RCode kRCodeHttpRequestTimeout = 3408;
const RCode kRCodeHttpConflict = 3409;
const RCode kRCodeHttpGone = 3410;
const RCode kRCodeHttpLengthRequired = 3411;
const RCode kRCodeHttpPreconditionFailed = 3412;
const RCode kRCodeHttpRequestTooLarge = 3413;
const RCode kRCodeHttpRequestUriTooLong = 3414;
const RCode kRCodeHttpUnsupportedMediaType = 3415;
const RCode kRCodeHttpRangeNotSatisfiable = 3416;
const RCode kRCodeHttpExpectationFailed = 3417;
const RCode kRCodeHttpInternalServerError = 3500;
const RCode kRCodeHttpNotImplemented = 3501;
const RCode kRCodeHttpBadGateway = 3502;
const RCode kRCodeHttpServiceUnavailable = 3503;
const RCode kRCodeHttpGatewayTimeout = 3504;
const RCode kRCodeHttpVersionNotSupported = 3505;
namespace foundation {

// True for a failure: a code above 2000. Takes an int, so a host may pass a code it keeps signed.
inline bool isError(const int& code) {
    return code > static_cast<int>(kRCodeSuccess);
}

}  // namespace foundation
}  // namespace vantor
