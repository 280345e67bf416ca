/*
 * Builds log records for results and for broken conditions, and hands each one to QDLogger::log. A
 * result record is assembled by resultRecord from an optional printf-style prefix, the numeric
 * code with its name, and the result's text. The QDResult member operations cap that record at a
 * bounded text's length by skipping whole pieces, while qdLogResult keeps every piece and leaves
 * the cutting to the logger. The report functions stack on each other: qdReportResultIfError calls
 * qdReportResult, which calls qdLogResult with a label and location as prefix. Assertion and
 * verification reports format into a bounded buffer first.
 */
#include "qdrt/log/QDResultReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "qdrt/core/CWriteableBuffer.h"
#include "qdrt/core/QDRequireException.h"
#include "qdrt/core/QDResultCodeName.h"
#include "qdrt/core/QDSourceLocation.h"
#include "qdrt/log/QDLogger.h"

namespace {

// Starting capacity handed to formatToBuffer for the prefix; the prefix's own maximum is
// QDResult::kFormatLimit, applied separately.
constexpr size_t kPrefixInitialSize = 256;

// The result operations build their record within a bounded text's limit and leave out a piece that would
// pass it; the free functions build it whole and let the logger cut the message.
constexpr size_t kBoundedRecordLimit = QDShortString::kMaxLength;
// With this limit, appendPiece's sum check passes for any sizes that fit in memory, so every piece
// is kept.
constexpr size_t kUnboundedRecordLimit = std::numeric_limits<size_t>::max();

// Assertion and verification messages are formatted into 512 bytes with a limit of 511: at most 510
// characters.
constexpr size_t kReportMessageSize = 512;

// Every label is indexed by severity 0..3; any other severity has an empty label.
constexpr const char* kSeverityLabels[] = {"Debug message", "Information", "Warning", "Error"};

// Passed as level to qdLogResult, it means "use the result's severity"; qdReportResult forwards it
// unchanged, with an empty label.
constexpr int32_t kOwnSeverity = -1;

// Lets a null text go to a "%s" directive as an empty string.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// A piece goes in whole or not at all, and a skipped piece does not stop later, shorter ones.
// Example: a 1002-character prefix piece, the 28-character code piece, then a 65002-character text
// piece pass the bounded limit only at the last, so only the text is left out.
void appendPiece(std::string& record, const std::string& piece, size_t limit) {
    if (record.size() + piece.size() <= limit) {
        record += piece;
    }
}

// The record of a result: the printf-style prefix and "\n\t" when there is a prefix, "(code) "name"", and
// "\n\t" with the result's text when it has one.
std::string resultRecord(const QDResult& result, size_t limit, const char* format, va_list args) {
    std::string record;
    if (format != nullptr) {
        qdrt::str::internal::CWriteableBuffer prefix;
        // Consumes args; the caller must not reuse that va_list afterwards.
        qdrt::str::internal::formatToBuffer(&prefix, kPrefixInitialSize, QDResult::kFormatLimit, format,
                                            args);
        // An empty formatted prefix, from a null format or one that produces no text, adds no
        // "\n\t" either, so the record starts with the code.
        if (prefix.length() > 0) {
            appendPiece(record, std::string(prefix.data(), prefix.length()) + "\n\t", limit);
        }
    }
    // The code is printed as a signed number before its name, e.g. "(2001) "QDError::eSomeError"".
    appendPiece(record,
                "(" + std::to_string(static_cast<int32_t>(result.getCode())) + ") \"" +
                    qdResultCodeName(result.getCode()) + "\"",
                limit);
    if (!result.isTextEmpty()) {
        appendPiece(record, std::string("\n\t") + result.getText(), limit);
    }
    return record;
}

void logResultV(int32_t level, const char* function, const QDResult& result, size_t limit, const char* format,
                va_list args) {
    std::string record = resultRecord(result, limit, format, args);
    // The finished record goes through "%s", so any '%' in the prefix or the result's text is not
    // read again as a directive.
    QDLogger::log(level, function, nullptr, "%s", record.c_str());
}

const char* severityLabel(int32_t severity) {
    // The range check keeps any severity outside 0..3, including -1, from indexing past the table.
    return severity >= 0 && severity <= 3 ? kSeverityLabels[severity] : "";
}

// Formats a report message into buffer with a limit of size - 1, always terminated in its last byte; a
// null format gives an empty message.
void formatReportMessage(char* buffer, size_t size, const char* format, va_list args) {
    // Set first so a null format still yields a terminated, empty message.
    buffer[0] = '\0';
    if (format != nullptr) {
        // A limit of size - 1 lets vsnprintf write at most size - 2 characters: 510 for 512 bytes,
        // or "value " (6) for 8 bytes formatting "value 12345".
        vsnprintf(buffer, size - 1, format, args);
    }
    // Terminates the last byte whatever vsnprintf wrote; size must be at least 1, which every
    // caller ensures.
    buffer[size - 1] = '\0';
}

void logAssertionFailure(const char* location, const char* message) {
    QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr, "Assertion failure at %s. %s", orEmpty(location),
                  message);
}

// The file's base name after the last "/" or "\"; a separator at the very start stays in.
const char* baseNameOf(const char* file) {
    // Requires a non-null file; callers pass it through orEmpty.
    const char* base = file;
    // The scan starts at index 1, so a separator at index 0 never moves base: "/Top.cpp" is shown
    // whole. The file[0] test stops an empty string from being read past its terminator.
    for (size_t index = 1; file[0] != '\0' && file[index] != '\0'; ++index) {
        if (file[index] == '/' || file[index] == '\\') {
            // Each later separator moves base again, so base ends just after the last one, e.g.
            // "C:\src\Check.cpp" gives "Check.cpp".
            base = file + index + 1;
        }
    }
    return base;
}

}  // namespace

// Defines one member operation per level. Each logs with no function and with the bounded record
// limit.
#define QD_LOG_RESULT_AT(name, level)                                           \
    void QDResult::name(const char* format, ...) const noexcept {               \
        va_list args;                                                           \
        va_start(args, format);                                                 \
        logResultV((level), nullptr, *this, kBoundedRecordLimit, format, args); \
        va_end(args);                                                           \
    }

// log takes the level from the result's own severity. The others use fixed levels, with logLevel4
// passing the bare number 4.
QD_LOG_RESULT_AT(log, getSeverity())
QD_LOG_RESULT_AT(logDebug, QDLogLevel::eDebug)
QD_LOG_RESULT_AT(logInfo, QDLogLevel::eInfo)
QD_LOG_RESULT_AT(logWarning, QDLogLevel::eWarning)
QD_LOG_RESULT_AT(logError, QDLogLevel::eError)
QD_LOG_RESULT_AT(logLevel4, 4)
QD_LOG_RESULT_AT(logStatistics, QDLogLevel::eStatistics)
QD_LOG_RESULT_AT(logCritical, QDLogLevel::eCritical)

#undef QD_LOG_RESULT_AT

void QDResult::log(int32_t level, const char* format, ...) const noexcept {
    va_list args;
    va_start(args, format);
    logResultV(level, nullptr, *this, kBoundedRecordLimit, format, args);
    va_end(args);
}

void qdLogResult(int32_t level, const char* function, const QDResult& result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Only this path uses the unbounded limit, so an overlong record is cut by the logger rather
    // than losing whole pieces.
    logResultV(level == kOwnSeverity ? result.getSeverity() : level, function, result, kUnboundedRecordLimit,
               format, args);
    va_end(args);
}

void qdReportResult(int32_t severity, const QDResult& result, const char* file, uint32_t line,
                    const char* function) {
    qdReportResult(severity, result, severityLabel(severity), file, line, function);
}

void qdReportResult(int32_t severity, const QDResult& result, const char* text, const char* file,
                    uint32_t line, const char* function) {
    // The function goes both into the record's function field and into the location text that
    // follows "at".
    qdLogResult(severity, function, result, "%s at %s", orEmpty(text),
                qdFormatSourceLocation(function, file, line).c_str());
}

void qdReportResultIfError(int32_t severity, const QDResult& result, const char* file, uint32_t line,
                           const char* function) {
    // Whether a result counts as an error is decided only by _isQDResultError; a status such as
    // QDStatus::eYes is not reported.
    if (result._isQDResultError()) {
        qdReportResult(severity, result, file, line, function);
    }
}

void qdReportResultIfError(int32_t severity, const QDResult& result, const char* text, const char* file,
                           uint32_t line, const char* function) {
    if (result._isQDResultError()) {
        qdReportResult(severity, result, text, file, line, function);
    }
}

bool qdCheckAndReportError(const QDResult& result, const char* file, uint32_t line, const char* function) {
    if (!result._isQDResultError()) {
        return false;
    }
    qdReportResult(QDLogLevel::eError, result, file, line, function);
    return true;
}

bool qdCheckAndReportErrorCode(QDResultCode code, const char* file, uint32_t line, const char* function) {
    // Codes are compared numerically, so QDError::eNoError and every code below it count as
    // success.
    if (code <= QDError::eNoError) {
        return false;
    }
    // The code is wrapped in a QDResult without text, so the record ends with its code and name.
    qdReportResult(QDLogLevel::eError, QDResult(code), file, line, function);
    return true;
}

void qdCheckPointerMemberReleased(const void* pointer, const char* memberName, const char* file,
                                  uint32_t line, const char* function) {
    // A null pointer means the member was released; nothing is logged.
    if (pointer == nullptr) {
        return;
    }
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                  "Pointer member \"%s\" should be deleted and set to NULL in %s", orEmpty(memberName),
                  qdFormatSourceLocation(function, file, line).c_str());
}

void qdLogAtLocation(int32_t level, const char* text, const char* file, uint32_t line, const char* function) {
    QDLogger::log(level, function, nullptr, "%s- %s", orEmpty(text),
                  qdFormatSourceLocation(function, file, line).c_str());
}

void qdLogComCallFailure(QDHResult status, const char* file, uint32_t line, const char* function) {
    // Only the text of the converted result is logged, not its code or name.
    QDResult failure = qdResultFromHResult("<COM call>", status);
    QDLogger::log(QDLogLevel::eError, function, nullptr, "%s- %s", failure.getText(),
                  qdFormatSourceLocation(function, file, line).c_str());
}

void qdReportAssertionFailure(const char* location) {
    QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr, "Assertion failure at %s", orEmpty(location));
}

void qdReportAssertionFailureAt(const char* location) {
    QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr, "Assertion failure at %s.", orEmpty(location));
}

void qdReportAssertionFailure(const char* format, const char* location, ...) {
    char message[kReportMessageSize];
    va_list args;
    va_start(args, location);
    formatReportMessage(message, sizeof(message), format, args);
    va_end(args);
    logAssertionFailure(location, message);
}

void qdReportAssertionFailure(char* buffer, size_t size, const char* format, const char* location, ...) {
    // Holds the fallback buffer, if one is taken, and frees it on every return path.
    std::unique_ptr<char[]> owned;
    // A size of 0 switches to the fallback even when a buffer is given, so formatReportMessage
    // never sees size 0.
    if (buffer == nullptr || size == 0) {
        // The nothrow form turns an allocation failure into a null pointer, so the failure is
        // reported instead of thrown.
        owned.reset(new (std::nothrow) char[kReportMessageSize]);
        if (!owned) {
            QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr,
                          "Allocation failure for var arg parsing of assertion failure at %s",
                          orEmpty(location));
            return;
        }
        buffer = owned.get();
        size = kReportMessageSize;
    }
    va_list args;
    va_start(args, location);
    formatReportMessage(buffer, size, format, args);
    va_end(args);
    // The formatted text stays in the caller's buffer after the call.
    logAssertionFailure(location, buffer);
}

void qdReportVerifyFailure(const char* expression, const char* format, const char* where, int osError, ...) {
    char message[kReportMessageSize];
    va_list args;
    // The variadic arguments follow osError, so that is the parameter va_start names.
    va_start(args, osError);
    formatReportMessage(message, sizeof(message), format, args);
    va_end(args);
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "(%s) failed: %s in %s. (Last OS error: %d)",
                  orEmpty(expression), message, orEmpty(where), osError);
}

bool qdReportBoostTestFailure(const char* expression, const char*, const char* file, uint32_t line) {
    // The OS error slot is always 0, and line is cast to int to match %d.
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                  "Boost test (%s) failed in %s at line %d. (Last OS error: %d)", orEmpty(expression),
                  baseNameOf(orEmpty(file)), static_cast<int>(line), 0);
    return true;
}

void qdRequireFailed(const char* file, uint32_t line, const char* function) {
    // The report is logged before the exception is raised, so it is in the log even when the
    // exception is caught.
    qdReportAssertionFailure(qdFormatSourceLocation(function, file, line).c_str());
    QDRequireException::raise(QDRequireException());
}
