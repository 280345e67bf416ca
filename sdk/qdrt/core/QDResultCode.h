// The result code space: one unsigned 32-bit number, a category per range. Codes below 2001 are
// successes (2000 the plain one), 2001 and above are errors.
//
// clang-format off
//   range         category                      named codes                 unnamed code reads
//   1000-1099     QDStatus                      1000-1007                   "unrecognized status code"
//   1200-1206     QDHttpStatus (1000 + status)  1200-1206                   -
//   1500-1599     QDNetworkStatus               1500-1502                   "network status code"
//   2000-2999     QDError                       2000-2036, not 2027         "unrecognized basic error code"
//   3000-3499     QDThreadError                 3000-3007, not 3004         "unrecognized thread error code"
//   3500-3502     QDProcessError                3500-3502                   -
//   4000-4999     QDNetworkError                4000-4005                   "network error code"
//   5000-5999     compression errors            none                        "compression error code"
//   6000-6999     multicast errors              none                        "multicast error code"
//   7000-7999     broker errors                 none                        "broker error code"
//   8000-8999     RPC errors                    none                        "rpc error code"
//   9000-9999     QDSecurityError               9000-9010, not 9003         "security error code"
//   10000-10499   screen-sharing errors         none                        "screen sharing error code"
//   10500-10999   QDWindowsSecurityError        10500-10503                 "windows security error code"
//   11000-11999   voice errors                  none                        "voip error code"
//   12000-12499   QDDeviceError                 12000-12011                 "device error code"
//   12500-12999   QDCCLError                    12500-12507, 12511, 12521   "component connection error code"
//   13000-13505   QDHttpError (13000 + status)  13000 and the statuses below -
//   anything else                                                           "unrecognized error code"
// clang-format on
//
// Each category is a namespace holding one enum, so that `QDError::eNotFound` and
// `QDHttpError::eNotFound` can coexist and still convert to QDResultCode. The lists below are the
// one place the named codes are written; the enums and the code names are generated from them.
#pragma once

#include <cstdint>

using QDResultCode = uint32_t;

// The range texts of unnamed codes, in the order they are tested.
struct QDResultCodeRange {
    // Lowest code of the range, inclusive; the rows do not overlap, so at most one row matches any
    // code.
    QDResultCode first;
    // Highest code, inclusive: {2001, 2999} holds 999 codes, among them the unnamed 2027.
    QDResultCode last;
    // The text for a code in the range that has no name of its own; codes that fall in no row,
    // such as 3503 or 13418, match none of these texts.
    const char* text;
};

// clang-format off
inline constexpr QDResultCodeRange kQDResultCodeRanges[] = {
    {1000,  1099,  "unrecognized status code"},
    {1500,  1599,  "network status code"},
    {2001,  2999,  "unrecognized basic error code"},
    {3000,  3499,  "unrecognized thread error code"},
    {4000,  4999,  "network error code"},
    {5000,  5999,  "compression error code"},
    {6000,  6999,  "multicast error code"},
    {7000,  7999,  "broker error code"},
    {8000,  8999,  "rpc error code"},
    {9000,  9999,  "security error code"},
    {10000, 10499, "screen sharing error code"},
    {10500, 10999, "windows security error code"},
    {11000, 11999, "voip error code"},
    {12000, 12499, "device error code"},
    {12500, 12999, "component connection error code"},
};

// Each list is an X-macro whose entries call X(category, name, value), so one list can expand to
// enumerators here or to any other per-code expansion without the values being written twice.
// Names must stay unique within a list, since each becomes an enumerator of one enum. QDResult's
// formatting treats eTruncated like success and keeps the cut text.
#define QD_STATUS_CODES(X)                                  \
    X(QDStatus, eNo,                                1000)   \
    X(QDStatus, eYes,                               1001)   \
    X(QDStatus, eLessThan,                          1002)   \
    X(QDStatus, eGreaterThan,                       1003)   \
    X(QDStatus, eEqualTo,                           1004)   \
    X(QDStatus, eInProgress,                        1005)   \
    X(QDStatus, eTruncated,                         1006)   \
    X(QDStatus, eNeedData,                          1007)

// Each value is 1000 plus the HTTP status, so 204 No Content is 1204; all lie below 2001 and count
// as successes.
#define QD_HTTP_STATUS_CODES(X)                             \
    X(QDHttpStatus, eOK,                            1200)   \
    X(QDHttpStatus, eCreated,                       1201)   \
    X(QDHttpStatus, eAccepted,                      1202)   \
    X(QDHttpStatus, eNonAuthoritative,              1203)   \
    X(QDHttpStatus, eNoContent,                     1204)   \
    X(QDHttpStatus, eResetContent,                  1205)   \
    X(QDHttpStatus, ePartialContent,                1206)

// Successes like every code below 2001, so a flush status never makes _isQDResultError true.
#define QD_NETWORK_STATUS_CODES(X)                          \
    X(QDNetworkStatus, eFlushNone,                  1500)   \
    X(QDNetworkStatus, eFlushSome,                  1501)   \
    X(QDNetworkStatus, eFlushAll,                   1502)

// 2027 was never given a name.
#define QD_ERROR_CODES(X)                                   \
    X(QDError, eNoError,                            2000)   \
    X(QDError, eSomeError,                          2001)   \
    X(QDError, eNullPointer,                        2002)   \
    X(QDError, eBadHandle,                          2003)   \
    X(QDError, eNoMemory,                           2004)   \
    X(QDError, eBadParameter,                       2005)   \
    X(QDError, eNoAccess,                           2006)   \
    X(QDError, eNotInitialized,                     2007)   \
    X(QDError, eNotFound,                           2008)   \
    X(QDError, eExists,                             2009)   \
    X(QDError, eIOError,                            2010)   \
    X(QDError, eTooMany,                            2011)   \
    X(QDError, eBusy,                               2012)   \
    X(QDError, eIncomplete,                         2013)   \
    X(QDError, eEnd,                                2014)   \
    X(QDError, eDiskFull,                           2015)   \
    X(QDError, eBadIndex,                           2016)   \
    X(QDError, eBadFormat,                          2017)   \
    X(QDError, eNotImplemented,                     2018)   \
    X(QDError, eBadStatus,                          2019)   \
    X(QDError, eUnexpected,                         2020)   \
    X(QDError, ePreconditionFailed,                 2021)   \
    X(QDError, eVerifyFailed,                       2022)   \
    X(QDError, eRPC,                                2023)   \
    X(QDError, eTimeout,                            2024)   \
    X(QDError, eBadProtocol,                        2025)   \
    X(QDError, eInvalidType,                        2026)   \
    X(QDError, eUserCanceled,                       2028)   \
    X(QDError, eInUse,                              2029)   \
    X(QDError, eWriteProtect,                       2030)   \
    X(QDError, eNotReady,                           2031)   \
    X(QDError, eExpected,                           2032)   \
    X(QDError, eTooLong,                            2033)   \
    X(QDError, eBadSequence,                        2034)   \
    X(QDError, eBadState,                           2035)   \
    X(QDError, eErrorCount,                         2036)

// 3004 was never given a name.
#define QD_THREAD_ERROR_CODES(X)                            \
    X(QDThreadError, eNotInitialized,               3000)   \
    X(QDThreadError, eNotRunning,                   3001)   \
    X(QDThreadError, eCantJoinCurrent,              3002)   \
    X(QDThreadError, eWaitFailed,                   3003)   \
    X(QDThreadError, eWaitAbandoned,                3005)   \
    X(QDThreadError, eCanceled,                     3006)   \
    X(QDThreadError, eWaitObject,                   3007)

// These three sit just past the thread row, which ends at 3499, so a code such as 3503 falls in no
// row of kQDResultCodeRanges.
#define QD_PROCESS_ERROR_CODES(X)                           \
    X(QDProcessError, eStillRunning,                3500)   \
    X(QDProcessError, eCurrentProcess,              3501)   \
    X(QDProcessError, eSignaled,                    3502)

// eHTTPError (4004) is one code of its own, separate from the QDHttpError list that encodes each
// HTTP status.
#define QD_NETWORK_ERROR_CODES(X)                           \
    X(QDNetworkError, eSocketError,                 4000)   \
    X(QDNetworkError, eUnknownHost,                 4001)   \
    X(QDNetworkError, eConnectError,                4002)   \
    X(QDNetworkError, eSSLError,                    4003)   \
    X(QDNetworkError, eHTTPError,                   4004)   \
    X(QDNetworkError, eAuthError,                   4005)

// 9003 was never given a name.
#define QD_SECURITY_ERROR_CODES(X)                          \
    X(QDSecurityError, eBadCertificate,             9000)   \
    X(QDSecurityError, eCertificateExpired,         9001)   \
    X(QDSecurityError, eBadAlgorithm,               9002)   \
    X(QDSecurityError, eBadKeySize,                 9004)   \
    X(QDSecurityError, eBadBlockSize,               9005)   \
    X(QDSecurityError, eIntegrityFailed,            9006)   \
    X(QDSecurityError, eAuthFailed,                 9007)   \
    X(QDSecurityError, eCertificateNotYetValid,     9008)   \
    X(QDSecurityError, eNotYetValid,                9009)   \
    X(QDSecurityError, eExpired,                    9010)

// Only the first four codes of row {10500, 10999} are named; any later code in that row gets the
// row's text.
#define QD_WINDOWS_SECURITY_ERROR_CODES(X)                  \
    X(QDWindowsSecurityError, eDenyOnly,            10500)  \
    X(QDWindowsSecurityError, eDisabled,            10501)  \
    X(QDWindowsSecurityError, eRestricted,          10502)  \
    X(QDWindowsSecurityError, eNotAdmin,            10503)

// Device connection failures have codes of their own here, distinct from the QDNetworkError ones:
// a test for QDNetworkError::eConnectError (4002) never matches QDDeviceError::eConnectionRefused
// (12003).
#define QD_DEVICE_ERROR_CODES(X)                            \
    X(QDDeviceError, eDeviceError,                  12000)  \
    X(QDDeviceError, eDeviceShutdown,               12001)  \
    X(QDDeviceError, eDeviceNotReady,               12002)  \
    X(QDDeviceError, eConnectionRefused,            12003)  \
    X(QDDeviceError, eConnectionTimeout,            12004)  \
    X(QDDeviceError, eConnectionReset,              12005)  \
    X(QDDeviceError, eConnectionExists,             12006)  \
    X(QDDeviceError, eConnectionAborted,            12007)  \
    X(QDDeviceError, eAddressInUse,                 12008)  \
    X(QDDeviceError, eAddressUnreachable,           12009)  \
    X(QDDeviceError, eLostConnection,               12010)  \
    X(QDDeviceError, eUnableToInitialize,           12011)

// The gaps 12508-12510 and 12512-12520 fall inside row {12500, 12999}, so they read as that row's
// text rather than as unrecognized.
#define QD_CCL_ERROR_CODES(X)                                       \
    X(QDCCLError, eNullIpcAdapter,                      12500)      \
    X(QDCCLError, eDeadObject,                          12501)      \
    X(QDCCLError, eNotRetained,                         12502)      \
    X(QDCCLError, eServerException,                     12503)      \
    X(QDCCLError, eParamSerializationFailed,            12504)      \
    X(QDCCLError, eParamUnserializationFailed,          12505)      \
    X(QDCCLError, eIpcCallToInprocMethod,               12506)      \
    X(QDCCLError, eMalwareClientAuthenticationFailed,   12507)      \
    X(QDCCLError, eUnexpectedNilResult,                 12511)      \
    X(QDCCLError, eCease,                               12521)

// Each value is 13000 plus the HTTP status, so 404 is 13404. No row of kQDResultCodeRanges reaches
// past 12999, so an unlisted status such as 13418 has no range text.
#define QD_HTTP_ERROR_CODES(X)                              \
    X(QDHttpError, eUnknownStatus,                  13000)  \
    X(QDHttpError, eMultipleChoices,                13300)  \
    X(QDHttpError, ePermanentRedirect,              13301)  \
    X(QDHttpError, eFound,                          13302)  \
    X(QDHttpError, eResponseRedirect,               13303)  \
    X(QDHttpError, eNotModified,                    13304)  \
    X(QDHttpError, eUseProxy,                       13305)  \
    X(QDHttpError, eTempRedirect,                   13307)  \
    X(QDHttpError, eBadRequest,                     13400)  \
    X(QDHttpError, eUnauthorized,                   13401)  \
    X(QDHttpError, eForbidden,                      13403)  \
    X(QDHttpError, eNotFound,                       13404)  \
    X(QDHttpError, eNotAllowed,                     13405)  \
    X(QDHttpError, eNotAcceptable,                  13406)  \
    X(QDHttpError, eProxyAuthRequired,              13407)  \
    X(QDHttpError, eRequestTimeout,                 13408)  \
    X(QDHttpError, eConflict,                       13409)  \
    X(QDHttpError, eGone,                           13410)  \
    X(QDHttpError, eLengthRequired,                 13411)  \
    X(QDHttpError, ePreconditionFailed,             13412)  \
    X(QDHttpError, eRequestTooLarge,                13413)  \
    X(QDHttpError, eRequestUriTooLong,              13414)  \
    X(QDHttpError, eUnsupportedMediaType,           13415)  \
    X(QDHttpError, eRangeNotSatisfiable,            13416)  \
    X(QDHttpError, eExpectationFailed,              13417)  \
    X(QDHttpError, eInternalServerError,            13500)  \
    X(QDHttpError, eNotImplemented,                 13501)  \
    X(QDHttpError, eBadGateway,                     13502)  \
    X(QDHttpError, eServiceUnavailable,             13503)  \
    X(QDHttpError, eGatewayTimeout,                 13504)  \
    X(QDHttpError, eVersionNotSupported,            13505)

// Every named code, category by category.
#define QD_RESULT_CODES(X)                  \
    QD_STATUS_CODES(X)                      \
    QD_HTTP_STATUS_CODES(X)                 \
    QD_NETWORK_STATUS_CODES(X)              \
    QD_ERROR_CODES(X)                       \
    QD_THREAD_ERROR_CODES(X)                \
    QD_PROCESS_ERROR_CODES(X)               \
    QD_NETWORK_ERROR_CODES(X)               \
    QD_SECURITY_ERROR_CODES(X)              \
    QD_WINDOWS_SECURITY_ERROR_CODES(X)      \
    QD_DEVICE_ERROR_CODES(X)                \
    QD_CCL_ERROR_CODES(X)                   \
    QD_HTTP_ERROR_CODES(X)
// clang-format on

#define QD_RESULT_CODE_ENUMERATOR(category, name, value) name = value,

namespace QDStatus {
// An unscoped enum with QDResultCode as its type, so QDStatus::eYes converts to 1001, without a
// cast, wherever a QDResultCode or a QDResult is expected.
enum Code : QDResultCode { QD_STATUS_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDHttpStatus {
// A comparison between a code and an enumerator of any list compiles as a plain integer
// comparison, so testing code == QDHttpStatus::eOK checks for 1200, not for 200.
enum Code : QDResultCode { QD_HTTP_STATUS_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDNetworkStatus {
// All enumerators of the three status enums lie within 1000-1502, so a result holding any of them
// passes as a success.
enum Code : QDResultCode { QD_NETWORK_STATUS_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDError {
// eNoError (2000) is the one enumerator of this enum that is not an error, since _isQDResultError
// starts at 2001; every other one is an error.
enum Code : QDResultCode { QD_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDThreadError {
// Names repeat across namespaces with different values: QDThreadError::eNotInitialized is 3000
// while QDError::eNotInitialized is 2007. Since both convert to QDResultCode, the compiler accepts
// a comparison against the wrong one.
enum Code : QDResultCode { QD_THREAD_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDProcessError {
// Every value here and in the enums below is far under 2^31, so the signed cast in
// _isQDResultError orders them the same as their unsigned values.
enum Code : QDResultCode { QD_PROCESS_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDNetworkError {
// Its values 4000-4005 fall in row {4000, 4999}, so that row's text serves only the unnamed codes
// from 4006 upward.
enum Code : QDResultCode { QD_NETWORK_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDSecurityError {
// Two pairs here differ only by subject, eCertificateExpired (9001) against eExpired (9010) and
// eCertificateNotYetValid (9008) against eNotYetValid (9009); a test for one does not match the
// other.
enum Code : QDResultCode { QD_SECURITY_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDWindowsSecurityError {
// Declared with no platform guard, like every enum here.
enum Code : QDResultCode { QD_WINDOWS_SECURITY_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDDeviceError {
enum Code : QDResultCode { QD_DEVICE_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDCCLError {
enum Code : QDResultCode { QD_CCL_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}
namespace QDHttpError {
// eNotFound (13404) and ePreconditionFailed (13412) share their names with QDError's 2008 and
// 2021, so the namespace written decides which code a result gets.
enum Code : QDResultCode { QD_HTTP_ERROR_CODES(QD_RESULT_CODE_ENUMERATOR) };
}

#undef QD_RESULT_CODE_ENUMERATOR
