/*
 * Translates between public result codes and the error objects hosts receive. A sorted table pairs
 * each named code with its constant's name, and nameOf finds a row by binary search. The
 * static_assert proves the order at build time, so a row added out of place stops the build
 * instead of hiding codes from the search. fromRCode builds an object only for named codes, with
 * the name as failure reason. errorWithQDResult first maps an internal result and may put its text
 * in place of the name. toRCode goes the other way and accepts only kRCodeSuccess or named codes.
 */
#include "vantor/objc/VTRError.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace vantor::objc {

namespace {

// One row of the name table: a public code and the constant's name as static text.
struct CodeName {
    RCode code;
    const char* name;
};

// Every named public code, in ascending order. Codes 1000-1299 are status answers, 2001 and above
// failures; 2000 and the compression, screen-sharing, voice, multicast, broker and remote-call blocks
// have no names.
constexpr CodeName kNames[] = {
    {kRCodeNo, "VTRRCodeNo"},
    {kRCodeYes, "VTRRCodeYes"},
    {kRCodeLessThan, "VTRRCodeLessThan"},
    {kRCodeGreaterThan, "VTRRCodeGreaterThan"},
    {kRCodeEqualTo, "VTRRCodeEqualTo"},
    {kRCodeInProgress, "VTRRCodeInProgress"},
    {kRCodeTruncated, "VTRRCodeTruncated"},
    {kRCodeNeedData, "VTRRCodeNeedData"},
    {kRCodeFlushNone, "VTRRCodeFlushNone"},
    {kRCodeFlushSome, "VTRRCodeFlushSome"},
    {kRCodeFlushAll, "VTRRCodeFlushAll"},
    {kRCodeOK, "VTRRCodeOK"},
    {kRCodeCreated, "VTRRCodeCreated"},
    {kRCodeAccepted, "VTRRCodeAccepted"},
    {kRCodeNonAuthoritative, "VTRRCodeNonAuthoritative"},
    {kRCodeNoContent, "VTRRCodeNoContent"},
    {kRCodeResetContent, "VTRRCodeResetContent"},
    {kRCodePartialContent, "VTRRCodePartialContent"},
    {kRCodeInternalError, "VTRRCodeInternalError"},
    {kRCodeNullPointer, "VTRRCodeNullPointer"},
    {kRCodeInvalidHandle, "VTRRCodeInvalidHandle"},
    {kRCodeOutOfMemory, "VTRRCodeOutOfMemory"},
    {kRCodeInvalidParameter, "VTRRCodeInvalidParameter"},
    {kRCodeNoAccess, "VTRRCodeNoAccess"},
    {kRCodeNotInitialized, "VTRRCodeNotInitialized"},
    {kRCodeNotFound, "VTRRCodeNotFound"},
    {kRCodeExists, "VTRRCodeExists"},
    {kRCodeIOError, "VTRRCodeIOError"},
    {kRCodeTooMany, "VTRRCodeTooMany"},
    {kRCodeBusy, "VTRRCodeBusy"},
    {kRCodeIncomplete, "VTRRCodeIncomplete"},
    {kRCodeEnd, "VTRRCodeEnd"},
    {kRCodeDiskFull, "VTRRCodeDiskFull"},
    {kRCodeInvalidIndex, "VTRRCodeInvalidIndex"},
    {kRCodeInvalidFormat, "VTRRCodeInvalidFormat"},
    {kRCodeNotImplemented, "VTRRCodeNotImplemented"},
    {kRCodeInvalidStatus, "VTRRCodeInvalidStatus"},
    {kRCodeUnexpected, "VTRRCodeUnexpected"},
    {kRCodePreconditionFailed, "VTRRCodePreconditionFailed"},
    {kRCodeVerifyFailed, "VTRRCodeVerifyFailed"},
    {kRCodeRPC, "VTRRCodeRPC"},
    {kRCodeTimeout, "VTRRCodeTimeout"},
    {kRCodeInvalidProtocol, "VTRRCodeInvalidProtocol"},
    {kRCodeInvalidType, "VTRRCodeInvalidType"},
    {kRCodeNotAllowed, "VTRRCodeNotAllowed"},
    {kRCodeUserCanceled, "VTRRCodeUserCanceled"},
    {kRCodeInUse, "VTRRCodeInUse"},
    {kRCodeWriteProtect, "VTRRCodeWriteProtect"},
    {kRCodeNotReady, "VTRRCodeNotReady"},
    {kRCodeExpected, "VTRRCodeExpected"},
    {kRCodeTooLong, "VTRRCodeTooLong"},
    {kRCodeInvalidSequence, "VTRRCodeInvalidSequence"},
    {kRCodeInvalidState, "VTRRCodeInvalidState"},
    {kRCodeInvalidAddress, "VTRRCodeInvalidAddress"},
    {kRCodeInterrupted, "VTRRCodeInterrupted"},
    {kRCodeNotAvailable, "VTRRCodeNotAvailable"},
    {kRCodeOutOfRange, "VTRRCodeOutOfRange"},
    {kRCodeNotRunning, "VTRRCodeNotRunning"},
    {kRCodeCantJoinCurrent, "VTRRCodeCantJoinCurrent"},
    {kRCodeWaitFailed, "VTRRCodeWaitFailed"},
    {kRCodeWaitAbandoned, "VTRRCodeWaitAbandoned"},
    {kRCodeCanceled, "VTRRCodeCanceled"},
    {kRCodeWaitObject, "VTRRCodeWaitObject"},
    {kRCodeStillRunning, "VTRRCodeStillRunning"},
    {kRCodeCurrentProcess, "VTRRCodeCurrentProcess"},
    {kRCodeSignaled, "VTRRCodeSignaled"},
    {kRCodeSocketError, "VTRRCodeSocketError"},
    {kRCodeUnknownHost, "VTRRCodeUnknownHost"},
    {kRCodeConnectError, "VTRRCodeConnectError"},
    {kRCodeSSLError, "VTRRCodeSSLError"},
    {kRCodeHTTPError, "VTRRCodeHTTPError"},
    {kRCodeAuthError, "VTRRCodeAuthError"},
    {kRCodeInvalidCertificate, "VTRRCodeInvalidCertificate"},
    {kRCodeCertificateExpired, "VTRRCodeCertificateExpired"},
    {kRCodeInvalidAlgorithm, "VTRRCodeInvalidAlgorithm"},
    {kRCodeInvalidKey, "VTRRCodeInvalidKey"},
    {kRCodeInvalidKeySize, "VTRRCodeInvalidKeySize"},
    {kRCodeInvalidBlockSize, "VTRRCodeInvalidBlockSize"},
    {kRCodeIntegrityFailed, "VTRRCodeIntegrityFailed"},
    {kRCodeAuthFailed, "VTRRCodeAuthFailed"},
    {kRCodeCertificateNotYetValid, "VTRRCodeCertificateNotYetValid"},
    {kRCodeNotYetValid, "VTRRCodeNotYetValid"},
    {kRCodeExpired, "VTRRCodeExpired"},
    {kRCodeDenyOnly, "VTRRCodeDenyOnly"},
    {kRCodeDisabled, "VTRRCodeDisabled"},
    {kRCodeRestricted, "VTRRCodeRestricted"},
    {kRCodeNotAdmin, "VTRRCodeNotAdmin"},
    {kRCodeNullAdapter, "VTRRCodeNullAdapter"},
    {kRCodeDeadObject, "VTRRCodeDeadObject"},
    {kRCodeNotRetained, "VTRRCodeNotRetained"},
    {kRCodeServerException, "VTRRCodeServerException"},
    {kRCodeSerializeError, "VTRRCodeSerializeError"},
    {kRCodeParseError, "VTRRCodeParseError"},
    {kRCodeCallToInprocMethod, "VTRRCodeCallToInprocMethod"},
    {kRCodeAuthenticationFailed, "VTRRCodeAuthenticationFailed"},
    {kRCodeUnexpectedNilResult, "VTRRCodeUnexpectedNilResult"},
    {kRCodeCease, "VTRRCodeCease"},
    {kRCodeDeviceError, "VTRRCodeDeviceError"},
    {kRCodeDeviceShutdown, "VTRRCodeDeviceShutdown"},
    {kRCodeDeviceNotReady, "VTRRCodeDeviceNotReady"},
    {kRCodeConnectionRefused, "VTRRCodeConnectionRefused"},
    {kRCodeConnectionTimeout, "VTRRCodeConnectionTimeout"},
    {kRCodeConnectionReset, "VTRRCodeConnectionReset"},
    {kRCodeConnectionExists, "VTRRCodeConnectionExists"},
    {kRCodeConnectionAborted, "VTRRCodeConnectionAborted"},
    {kRCodeAddressInUse, "VTRRCodeAddressInUse"},
    {kRCodeAddressUnreachable, "VTRRCodeAddressUnreachable"},
    {kRCodeLostConnection, "VTRRCodeLostConnection"},
    {kRCodeUnableToInitialize, "VTRRCodeUnableToInitialize"},
    {kRCodeHttpUnknownStatus, "VTRRCodeHttpUnknownStatus"},
    {kRCodeHttpMultipleChoices, "VTRRCodeHttpMultipleChoices"},
    {kRCodeHttpPermanentRedirect, "VTRRCodeHttpPermanentRedirect"},
    {kRCodeHttpFound, "VTRRCodeHttpFound"},
    {kRCodeHttpResponseRedirect, "VTRRCodeHttpResponseRedirect"},
    {kRCodeHttpNotModified, "VTRRCodeHttpNotModified"},
    {kRCodeHttpUseProxy, "VTRRCodeHttpUseProxy"},
    {kRCodeHttpTempRedirect, "VTRRCodeHttpTempRedirect"},
    {kRCodeHttpBadRequest, "VTRRCodeHttpBadRequest"},
    {kRCodeHttpUnauthorized, "VTRRCodeHttpUnauthorized"},
    {kRCodeHttpForbidden, "VTRRCodeHttpForbidden"},
    {kRCodeHttpNotFound, "VTRRCodeHttpNotFound"},
    {kRCodeHttpNotAllowed, "VTRRCodeHttpNotAllowed"},
    {kRCodeHttpNotAcceptable, "VTRRCodeHttpNotAcceptable"},
    {kRCodeHttpProxyAuthRequired, "VTRRCodeHttpProxyAuthRequired"},
    {kRCodeHttpRequestTimeout, "VTRRCodeHttpRequestTimeout"},
    {kRCodeHttpConflict, "VTRRCodeHttpConflict"},
    {kRCodeHttpGone, "VTRRCodeHttpGone"},
    {kRCodeHttpLengthRequired, "VTRRCodeHttpLengthRequired"},
    {kRCodeHttpPreconditionFailed, "VTRRCodeHttpPreconditionFailed"},
    {kRCodeHttpRequestTooLarge, "VTRRCodeHttpRequestTooLarge"},
    {kRCodeHttpRequestUriTooLong, "VTRRCodeHttpRequestUriTooLong"},
    {kRCodeHttpUnsupportedMediaType, "VTRRCodeHttpUnsupportedMediaType"},
    {kRCodeHttpRangeNotSatisfiable, "VTRRCodeHttpRangeNotSatisfiable"},
    {kRCodeHttpExpectationFailed, "VTRRCodeHttpExpectationFailed"},
    {kRCodeHttpInternalServerError, "VTRRCodeHttpInternalServerError"},
    {kRCodeHttpNotImplemented, "VTRRCodeHttpNotImplemented"},
    {kRCodeHttpBadGateway, "VTRRCodeHttpBadGateway"},
    {kRCodeHttpServiceUnavailable, "VTRRCodeHttpServiceUnavailable"},
    {kRCodeHttpGatewayTimeout, "VTRRCodeHttpGatewayTimeout"},
    {kRCodeHttpVersionNotSupported, "VTRRCodeHttpVersionNotSupported"},
};

// nameOf searches the table by halves; the constants hide the numbers, so the order is checked here.
constexpr bool ascending() {
    // Compares each neighbouring pair; equal codes also fail, so a duplicate row is rejected as
    // well as a misplaced one.
    for (size_t row = 1; row < std::size(kNames); ++row) {
        if (kNames[row - 1].code >= kNames[row].code) {
            return false;
        }
    }
    return true;
}
// Checked at compile time: a table out of order would make lower_bound skip real rows and report
// named codes as unnamed.
static_assert(ascending(), "the name table must be in ascending order of code");

// The name of code, or null when it has none.
const char* nameOf(RCode code) {
    // lower_bound gives the first row whose code is not less than the wanted one. For 2104, which
    // has no row, it stops at the next greater code, and the equality check below turns that into
    // null.
    const auto found = std::lower_bound(std::begin(kNames), std::end(kNames), code,
                                        [](const CodeName& row, RCode wanted) { return row.code < wanted; });
    // The end check covers codes above the highest row, such as 8000.
    return found != std::end(kNames) && found->code == code ? found->name : nullptr;
}

// Builds an error with the library domain, the code, and a one-entry user info that holds reason
// under the failure-reason key.
std::shared_ptr<Error> makeError(RCode code, const char* reason) {
    // Only std::bad_alloc is caught here; any other exception passes on to the caller.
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
    // Allocated once and never freed, so the returned reference stays valid even during static
    // destruction. Initialisation of a function-local static is thread-safe in C++11.
    static const std::string* const text = new std::string("com.Vantor.Auth.ErrorDomain");
    return *text;
}

std::shared_ptr<Error> VTRError::fromRCode(RCode code) {
    // kRCodeSuccess has no row in the table, so a success gives null, not an error object.
    const char* const name = nameOf(code);
    return name != nullptr ? makeError(code, name) : nullptr;
}

RCode VTRError::toRCode(int64_t code) {
    // Object codes are 64-bit. Values below zero or above the 32-bit range are refused before the
    // cast, since the cast would keep only the low bits: 0x100000000 + 2005 would otherwise come
    // out as the named 2005.
    if (code < 0 || code > INT64_C(0xFFFFFFFF)) {
        return kRCodeNone;
    }
    const auto publicCode = static_cast<RCode>(code);
    // kRCodeSuccess is accepted though it has no name, so a success code round-trips. Every other
    // unnamed code becomes kRCodeNone.
    return publicCode == kRCodeSuccess || nameOf(publicCode) != nullptr ? publicCode : kRCodeNone;
}

std::shared_ptr<Error> VTRError::errorWithRCode(RCode code) {
    return fromRCode(code);
}

// mapToRCode converts the internal code first; for example, internal 13404 becomes 3404, which is
// named VTRRCodeHttpNotFound.
std::shared_ptr<Error> VTRError::errorWithQDResultCode(QDResultCode code) {
    return fromRCode(endpoint::sdk::api::types::mapToRCode(code));
}

std::shared_ptr<Error> VTRError::errorWithQDResult(const QDResult& result) {
    const RCode code = endpoint::sdk::api::types::mapToRCode(result.getCode());
    std::shared_ptr<Error> named = fromRCode(code);
    // The name check comes first, so a success or an unnamed code stays null even when the result
    // carries text.
    if (named == nullptr || result.isTextEmpty()) {
        return named;
    }
    // The text replaces the name as failure reason; the code and the domain stay the same as for
    // the plain error.
    return makeError(code, result.getText());
}

RCode VTRError::resultWithNSError(const std::shared_ptr<Error>& error) {
    // The error's domain is not checked, so a code from any domain is translated, and only by
    // toRCode's rules.
    return error != nullptr ? toRCode(error->code()) : kRCodeNone;
}

}  // namespace vantor::objc
