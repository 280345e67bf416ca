#include "vantor/objc/VTRError.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace vantor::objc {

namespace {

struct CodeName {
    RCode code;
    const char* name;
};

// Every named public code, in ascending order. Codes 1000-1299 are status answers, 2001 and above
// failures; 2000 and the compression, screen-sharing, voice, multicast, broker and remote-call blocks
// have no names.
constexpr CodeName kNames[] = {
    {1000, "VTRRCodeNo"},
    {1001, "VTRRCodeYes"},
    {1002, "VTRRCodeLessThan"},
    {1003, "VTRRCodeGreaterThan"},
    {1004, "VTRRCodeEqualTo"},
    {1005, "VTRRCodeInProgress"},
    {1006, "VTRRCodeTruncated"},
    {1007, "VTRRCodeNeedData"},
    {1100, "VTRRCodeFlushNone"},
    {1101, "VTRRCodeFlushSome"},
    {1102, "VTRRCodeFlushAll"},
    {1200, "VTRRCodeOK"},
    {1201, "VTRRCodeCreated"},
    {1202, "VTRRCodeAccepted"},
    {1203, "VTRRCodeNonAuthoritative"},
    {1204, "VTRRCodeNoContent"},
    {1205, "VTRRCodeResetContent"},
    {1206, "VTRRCodePartialContent"},
    {2001, "VTRRCodeInternalError"},
    {2002, "VTRRCodeNullPointer"},
    {2003, "VTRRCodeInvalidHandle"},
    {2004, "VTRRCodeOutOfMemory"},
    {2005, "VTRRCodeInvalidParameter"},
    {2006, "VTRRCodeNoAccess"},
    {2007, "VTRRCodeNotInitialized"},
    {2008, "VTRRCodeNotFound"},
    {2009, "VTRRCodeExists"},
    {2010, "VTRRCodeIOError"},
    {2011, "VTRRCodeTooMany"},
    {2012, "VTRRCodeBusy"},
    {2013, "VTRRCodeIncomplete"},
    {2014, "VTRRCodeEnd"},
    {2015, "VTRRCodeDiskFull"},
    {2016, "VTRRCodeInvalidIndex"},
    {2017, "VTRRCodeInvalidFormat"},
    {2018, "VTRRCodeNotImplemented"},
    {2019, "VTRRCodeInvalidStatus"},
    {2020, "VTRRCodeUnexpected"},
    {2021, "VTRRCodePreconditionFailed"},
    {2022, "VTRRCodeVerifyFailed"},
    {2023, "VTRRCodeRPC"},
    {2024, "VTRRCodeTimeout"},
    {2025, "VTRRCodeInvalidProtocol"},
    {2026, "VTRRCodeInvalidType"},
    {2027, "VTRRCodeNotAllowed"},
    {2028, "VTRRCodeUserCanceled"},
    {2029, "VTRRCodeInUse"},
    {2030, "VTRRCodeWriteProtect"},
    {2031, "VTRRCodeNotReady"},
    {2032, "VTRRCodeExpected"},
    {2033, "VTRRCodeTooLong"},
    {2034, "VTRRCodeInvalidSequence"},
    {2035, "VTRRCodeInvalidState"},
    {2036, "VTRRCodeInvalidAddress"},
    {2037, "VTRRCodeInterrupted"},
    {2038, "VTRRCodeNotAvailable"},
    {2039, "VTRRCodeOutOfRange"},
    {2101, "VTRRCodeNotRunning"},
    {2102, "VTRRCodeCantJoinCurrent"},
    {2103, "VTRRCodeWaitFailed"},
    {2105, "VTRRCodeWaitAbandoned"},
    {2106, "VTRRCodeCanceled"},
    {2107, "VTRRCodeWaitObject"},
    {2200, "VTRRCodeStillRunning"},
    {2201, "VTRRCodeCurrentProcess"},
    {2202, "VTRRCodeSignaled"},
    {2300, "VTRRCodeSocketError"},
    {2301, "VTRRCodeUnknownHost"},
    {2302, "VTRRCodeConnectError"},
    {2303, "VTRRCodeSSLError"},
    {2304, "VTRRCodeHTTPError"},
    {2305, "VTRRCodeAuthError"},
    {2400, "VTRRCodeInvalidCertificate"},
    {2401, "VTRRCodeCertificateExpired"},
    {2402, "VTRRCodeInvalidAlgorithm"},
    {2403, "VTRRCodeInvalidKey"},
    {2404, "VTRRCodeInvalidKeySize"},
    {2405, "VTRRCodeInvalidBlockSize"},
    {2406, "VTRRCodeIntegrityFailed"},
    {2407, "VTRRCodeAuthFailed"},
    {2408, "VTRRCodeCertificateNotYetValid"},
    {2409, "VTRRCodeNotYetValid"},
    {2410, "VTRRCodeExpired"},
    {2500, "VTRRCodeDenyOnly"},
    {2501, "VTRRCodeDisabled"},
    {2502, "VTRRCodeRestricted"},
    {2503, "VTRRCodeNotAdmin"},
    {2600, "VTRRCodeNullAdapter"},
    {2601, "VTRRCodeDeadObject"},
    {2602, "VTRRCodeNotRetained"},
    {2603, "VTRRCodeServerException"},
    {2604, "VTRRCodeSerializeError"},
    {2605, "VTRRCodeParseError"},
    {2606, "VTRRCodeCallToInprocMethod"},
    {2607, "VTRRCodeAuthenticationFailed"},
    {2611, "VTRRCodeUnexpectedNilResult"},
    {2621, "VTRRCodeCease"},
    {2700, "VTRRCodeDeviceError"},
    {2701, "VTRRCodeDeviceShutdown"},
    {2702, "VTRRCodeDeviceNotReady"},
    {2703, "VTRRCodeConnectionRefused"},
    {2704, "VTRRCodeConnectionTimeout"},
    {2705, "VTRRCodeConnectionReset"},
    {2706, "VTRRCodeConnectionExists"},
    {2707, "VTRRCodeConnectionAborted"},
    {2708, "VTRRCodeAddressInUse"},
    {2709, "VTRRCodeAddressUnreachable"},
    {2710, "VTRRCodeLostConnection"},
    {2711, "VTRRCodeUnableToInitialize"},
    {3000, "VTRRCodeHttpUnknownStatus"},
    {3300, "VTRRCodeHttpMultipleChoices"},
    {3301, "VTRRCodeHttpPermanentRedirect"},
    {3302, "VTRRCodeHttpFound"},
    {3303, "VTRRCodeHttpResponseRedirect"},
    {3304, "VTRRCodeHttpNotModified"},
    {3305, "VTRRCodeHttpUseProxy"},
    {3307, "VTRRCodeHttpTempRedirect"},
    {3400, "VTRRCodeHttpBadRequest"},
    {3401, "VTRRCodeHttpUnauthorized"},
    {3403, "VTRRCodeHttpForbidden"},
    {3404, "VTRRCodeHttpNotFound"},
    {3405, "VTRRCodeHttpNotAllowed"},
    {3406, "VTRRCodeHttpNotAcceptable"},
    {3407, "VTRRCodeHttpProxyAuthRequired"},
    {3408, "VTRRCodeHttpRequestTimeout"},
    {3409, "VTRRCodeHttpConflict"},
    {3410, "VTRRCodeHttpGone"},
    {3411, "VTRRCodeHttpLengthRequired"},
    {3412, "VTRRCodeHttpPreconditionFailed"},
    {3413, "VTRRCodeHttpRequestTooLarge"},
    {3414, "VTRRCodeHttpRequestUriTooLong"},
    {3415, "VTRRCodeHttpUnsupportedMediaType"},
    {3416, "VTRRCodeHttpRangeNotSatisfiable"},
    {3417, "VTRRCodeHttpExpectationFailed"},
    {3500, "VTRRCodeHttpInternalServerError"},
    {3501, "VTRRCodeHttpNotImplemented"},
    {3502, "VTRRCodeHttpBadGateway"},
    {3503, "VTRRCodeHttpServiceUnavailable"},
    {3504, "VTRRCodeHttpGatewayTimeout"},
    {3505, "VTRRCodeHttpVersionNotSupported"},
};

// The name of code, or null when it has none.
const char* nameOf(RCode code) {
    const auto found = std::lower_bound(std::begin(kNames), std::end(kNames), code,
                                        [](const CodeName& row, RCode wanted) { return row.code < wanted; });
    return found != std::end(kNames) && found->code == code ? found->name : nullptr;
}

std::shared_ptr<Error> makeError(RCode code, const char* reason) {
    try {
        return std::make_shared<Error>(
            VTRError::domain(), code, std::map<std::string, std::string>{{Error::kFailureReasonKey, reason}});
    } catch (const std::bad_alloc&) {
        // Towards the host this reads as a code without a name.
        return nullptr;
    }
}

}  // namespace

const std::string& VTRError::domain() {
    static const std::string* const text = new std::string("com.Vantor.Auth.ErrorDomain");
    return *text;
}

std::shared_ptr<Error> VTRError::fromRCode(RCode code) {
    const char* const name = nameOf(code);
    return name != nullptr ? makeError(code, name) : nullptr;
}

RCode VTRError::toRCode(int64_t code) {
    if (code < 0 || code > INT64_C(0xFFFFFFFF)) {
        return kRCodeNone;
    }
    const auto publicCode = static_cast<RCode>(code);
    return publicCode == kRCodeSuccess || nameOf(publicCode) != nullptr ? publicCode : kRCodeNone;
}

std::shared_ptr<Error> VTRError::errorWithRCode(RCode code) {
    return fromRCode(code);
}

std::shared_ptr<Error> VTRError::errorWithQDResultCode(QDResultCode code) {
    return fromRCode(endpoint::sdk::api::types::mapToRCode(code));
}

std::shared_ptr<Error> VTRError::errorWithQDResult(const QDResult& result) {
    const RCode code = endpoint::sdk::api::types::mapToRCode(result.getCode());
    std::shared_ptr<Error> named = fromRCode(code);
    if (named == nullptr || result.isTextEmpty()) {
        return named;
    }
    return makeError(code, result.getText());
}

RCode VTRError::resultWithNSError(const std::shared_ptr<Error>& error) {
    return error != nullptr ? toRCode(error->code()) : kRCodeNone;
}

}  // namespace vantor::objc
