/*
 * Maps foreign status values to result codes with switch tables; any unlisted value falls back to
 * eSomeError. The result builders also produce a text that names the failed call and the value.
 * Each builder formats a fixed-size "Method ..." line on the stack and passes it to QDResult
 * through "%s", so a percent sign in a method name is printed as written. The errno builder
 * appends the C library's text for the number, and the OSStatus builder appends fixed texts. The
 * located HRESULT builder replaces the mapped code with the caller's code and appends a source
 * location.
 */
#include "qdrt/core/QDForeignCode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qdrt/core/QDSourceLocation.h"

namespace {

// The "Method ..." line, terminator included.
constexpr size_t kMethodLineLimit = 256;

// This system has no texts for OSStatus values: a fixed error text and no comment stand in.
constexpr const char* kOSStatusErrorText = "no system text";
constexpr const char* kOSStatusCommentText = "";

// strerror_r comes in two flavours; exactly one of these matches the one the C library declares.
[[maybe_unused]] const char* systemErrorText(int result, const char* buffer) {
    // XSI form: strerror_r returns 0 and writes the text into the buffer; any other result gives
    // an empty text.
    return result == 0 ? buffer : "";
}
// GNU form: strerror_r returns a pointer to the text, which need not point into the buffer.
[[maybe_unused]] const char* systemErrorText(const char* result, const char*) {
    return result != nullptr ? result : "";
}

}  // namespace

// clang-format off
QDResultCode qdResultCodeFromErrno(int errorNumber) noexcept {
    // Several errno values share one result code; an unlisted value such as EAGAIN gives
    // eSomeError.
    switch (errorNumber) {
        case 0: return QDError::eNoError;
        case EPERM: case EACCES: case EROFS: return QDError::eNoAccess;
        case ENOENT: case ESRCH: case ENXIO: return QDError::eNotFound;
        case EIO: return QDError::eIOError;
        case EBADF: return QDError::eBadHandle;
        case ENOMEM: return QDError::eNoMemory;
        case EBUSY: return QDError::eBusy;
        case EEXIST: return QDError::eExists;
        case EINVAL: return QDError::eBadParameter;
        case ENFILE: case EMFILE: case EMLINK: return QDError::eTooMany;
        case ENOSPC: return QDError::eDiskFull;
        case ERANGE: return QDError::eBadIndex;
        case ENAMETOOLONG: return QDError::eTooLong;
        case EILSEQ: return QDError::eBadSequence;
        default: return QDError::eSomeError;
    }
}
// clang-format on

// clang-format off
QDResultCode qdResultCodeFromHResult(QDHResult value) noexcept {
    // Compares as unsigned, so negative failure values match the hexadecimal labels as written.
    switch (static_cast<uint32_t>(value)) {
        case 0x00000000: return QDError::eNoError;          // S_OK
        case 0x00000001: return QDStatus::eNo;              // S_FALSE
        case 0x80004001: return QDError::eNotImplemented;   // E_NOTIMPL
        case 0x80004002: return QDError::eNotFound;         // E_NOINTERFACE
        case 0x80004003: return QDError::eNullPointer;      // E_POINTER
        case 0x80004004: return QDError::eUserCanceled;     // E_ABORT
        case 0x8000FFFF: return QDError::eUnexpected;       // E_UNEXPECTED
        case 0x8002000B: return QDError::eBadIndex;         // DISP_E_BADINDEX
        case 0x80070005: return QDError::eNoAccess;         // E_ACCESSDENIED
        case 0x80070006: return QDError::eBadHandle;        // E_HANDLE
        case 0x8007000E: return QDError::eNoMemory;         // E_OUTOFMEMORY
        case 0x80070057: return QDError::eBadParameter;     // E_INVALIDARG
        default: return QDError::eSomeError;
    }
}
// clang-format on

// clang-format off
QDResultCode qdResultCodeFromOSStatus(QDOSStatus status) noexcept {
    switch (status) {
        case 0: return QDError::eNoError;
        case -4: return QDError::eNotImplemented;
        case -18: return QDError::eBadStatus;
        case -17: case -19: case -20: case -23: case -24: case -27: case -36: return QDError::eIOError;
        case -21: case -37: return QDError::eBadFormat;
        case -33: case -34: return QDError::eDiskFull;
        case -39: return QDError::eEnd;
        case -41: return QDError::eNoMemory;
        case -42: return QDError::eTooMany;
        case -43: case -56: case -64: case -120: case -360: return QDError::eNotFound;
        case -44: return QDError::eWriteProtect;
        case -45: case -46: case -49: return QDError::eInUse;
        case -47: return QDError::eBusy;
        case -48: return QDError::eExists;
        case -50: return QDError::eBadParameter;
        case -54: case -61: return QDError::eNoAccess;
        case -22: case -53: case -65: return QDError::eNotReady;
        case -128: return QDError::eUserCanceled;
        default: return QDError::eSomeError;
    }
}
// clang-format on

QDResultCode qdResultCodeFromHttpStatus(int32_t status) noexcept {
    // Success statuses keep their number, offset by 1000: 204 gives 1204.
    if (status >= 200 && status <= 206) {
        return 1000 + static_cast<QDResultCode>(status);
    }
    // Only these statuses get their own code. 302 gives 13302, while 306, 402 or a negative status
    // give the bare 13000.
    bool named = (status >= 300 && status <= 305) || status == 307 || status == 400 || status == 401 ||
                 (status >= 403 && status <= 417) || (status >= 500 && status <= 505);
    return named ? QDHttpError::eUnknownStatus + static_cast<QDResultCode>(status)
                 : QDHttpError::eUnknownStatus;
}

QDResult qdResultFromHResult(const char* methodName, QDHResult value) noexcept {
    char line[kMethodLineLimit];
    // snprintf cuts the line to 255 characters and a terminator, so a long name shortens the line
    // instead of overrunning it. %#X prints 0x80070057 as 0X80070057.
    snprintf(line, sizeof line, "Method \"%s\" returned HRESULT [%#X]. ",
             methodName != nullptr ? methodName : "<Unknown>", static_cast<unsigned>(value));
    return QDResult(qdResultCodeFromHResult(value), "%s", line);
}

QDResult qdResultFromHResult(QDHResult value, QDResultCode code, const char* methodName, const char* file,
                             uint32_t line, const char* function) noexcept {
    QDResult result = qdResultFromHResult(methodName, value);
    // The caller's code replaces the mapped one, so HRESULT 1, which maps to 1000 on its own, can
    // carry eIOError.
    result.setCode(code);
    (void)result.appendText("Error returned to %s", qdFormatSourceLocation(function, file, line).c_str());
    return result;
}

QDResult qdResultFromErrno(const char* methodName, int errorNumber) noexcept {
    char line[kMethodLineLimit];
    snprintf(line, sizeof line, "Method \"%s\" returned CRT error [%d]. ",
             methodName != nullptr ? methodName : "", errorNumber);
    char systemText[256] = "";
    // Overload resolution on strerror_r's return type picks the matching systemErrorText, so this
    // line builds against either form of the C library.
    const char* text = systemErrorText(strerror_r(errorNumber, systemText, sizeof systemText), systemText);
    return QDResult(qdResultCodeFromErrno(errorNumber), "%s%s", line, text);
}

QDResult qdResultFromOSStatus(const char* methodName, QDOSStatus status) noexcept {
    char line[kMethodLineLimit];
    snprintf(line, sizeof line, "Method \"%s\" returned Mac OSStatus [%d] (%s). ",
             methodName != nullptr ? methodName : "", status, kOSStatusErrorText);
    // The comment text is empty, so only the line remains: -43 gives "Method "" returned Mac
    // OSStatus [-43] (no system text). ".
    return QDResult(qdResultCodeFromOSStatus(status), "%s%s", line, kOSStatusCommentText);
}
