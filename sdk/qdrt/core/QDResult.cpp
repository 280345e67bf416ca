/*
 * Implements QDResult's constructors, assignments and text building. Every text write goes through
 * one of two funnels. assignFormattedV replaces the text with a printf-style result formatted into
 * a temporary CWriteableBuffer. appendLine adds one line after a "\n\t" separator and is reached
 * by appendFormattedV and by the std::string appendText overloads. Formatting that reports
 * eTruncated still counts as text, and lengths are clamped before the 16-bit length reaches
 * QDShortString.
 */
#include "qdrt/core/QDResult.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/CWriteableBuffer.h"
#include "qdrt/core/QDResultCodeName.h"
#include "qdrt/core/QDSourceLocation.h"

namespace {

// The first formatting attempt; most texts are single short lines.
constexpr size_t kFormatInitialSize = 256;

// Lets a null text be passed to %s.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Without the clamp, a 70000-character text would narrow to a uint16_t length of 4464.
uint16_t cutToMaxLength(size_t length) {
    return static_cast<uint16_t>(std::min<size_t>(length, QDShortString::kMaxLength));
}

}  // namespace

// Delegates with a null allocator; the cast selects the IBufferAllocator* constructor.
QDResult::QDResult() noexcept : QDResult(static_cast<IBufferAllocator*>(nullptr)) {}

QDResult::QDResult(IBufferAllocator* allocator) noexcept : text_(allocator), code_(0), severity_(0) {}

QDResult::QDResult(QDResultCode code, const char* format, ...) noexcept : code_(code), severity_(0) {
    va_list args;
    va_start(args, format);
    assignFormattedV(format, args);
    va_end(args);
}

// The severity is stored as given, not through raiseSeverity, so levels 4 and 5 are kept here.
QDResult::QDResult(int8_t severity, QDResultCode code, const char* format, ...) noexcept
    : code_(code), severity_(severity) {
    va_list args;
    va_start(args, format);
    assignFormattedV(format, args);
    va_end(args);
}

QDResult::QDResult(QDResultCode code, const std::string& text) noexcept : QDResult(0, code, text) {}

QDResult::QDResult(int8_t severity, QDResultCode code, const std::string& text) noexcept
    : code_(code), severity_(severity) {
    (void)text_.assign(text.data(), cutToMaxLength(text.size()));
}

QDResult::QDResult(const QDResultRecord& record) noexcept : QDResult(record.code, record.text) {}

QDResult::QDResult(const QDResult& other) noexcept : QDResult(other, nullptr) {}

QDResult::QDResult(const QDResult& other, IBufferAllocator* allocator) noexcept
    : text_(other.text_, allocator), code_(other.code_), severity_(other.severity_) {}

QDResult::QDResult(QDResultCode code, const char* text, const char* file, uint32_t line,
                   const char* function) noexcept
    : code_(code), severity_(0) {
    assignFormatted("%s at %s", orEmpty(text), qdFormatSourceLocation(function, file, line).c_str());
}

QDResult::QDResult(const QDResult& cause, const char* text, const char* file, uint32_t line,
                   const char* function) noexcept
    : QDResult(cause) {
    (void)appendText("%s at %s", orEmpty(text), qdFormatSourceLocation(function, file, line).c_str());
}

// code_ is set first, so the test below looks at the new code: passing 2000 yields a plain success
// with severity 0 and no text, and the cause's text is dropped.
QDResult::QDResult(const QDResult& cause, QDResultCode code, const char* file, uint32_t line,
                   const char* function) noexcept
    : code_(code), severity_(0) {
    if (!_isQDResultError()) {
        return;
    }
    // text_ was built empty above, so the cause's text is assigned rather than copy-constructed.
    severity_ = cause.severity_;
    (void)text_.assign(cause.text_.c_str(), cause.text_.length());
    (void)appendText("Error (%d) \"%s\" returned at %s", static_cast<int>(cause.code_),
                     qdResultCodeName(cause.code_), qdFormatSourceLocation(function, file, line).c_str());
}

QDResult::QDResult(const QDResult& cause, QDResultCode code, const char* text, const char* file,
                   uint32_t line, const char* function) noexcept
    : QDResult(cause) {
    // Unlike the constructor above, a success code here still keeps the cause's text and severity.
    code_ = code;
    (void)appendText("%s, error (%d) \"%s\" at %s", orEmpty(text), static_cast<int>(cause.code_),
                     qdResultCodeName(cause.code_), qdFormatSourceLocation(function, file, line).c_str());
}

QDResult& QDResult::operator=(const QDResult& other) noexcept {
    if (this != &other) {
        code_ = other.code_;
        severity_ = other.severity_;
        // Only a refusing allocator of this result can fail the copy; the text is then left empty.
        (void)text_.assign(other.text_.c_str(), other.text_.length());
    }
    return *this;
}

QDResult& QDResult::operator=(const QDResultRecord& record) noexcept {
    code_ = record.code;
    // A record carries no severity, so any earlier one is reset.
    severity_ = 0;
    (void)text_.assign(record.text.data(), cutToMaxLength(record.text.size()));
    return *this;
}

QDResult::operator QDResultRecord() const noexcept {
    return QDResultRecord{code_, std::string(text_.c_str(), text_.length())};
}

// Keeps the highest level seen: severity 3 with level 2 stays 3, with level 6 becomes 6, and with
// level 5 stays 3.
void QDResult::raiseSeverity(int8_t level) noexcept {
    // Levels 4 and 5 are not degrees of trouble, so they never raise a severity.
    if (level == 4 || level == 5) {
        return;
    }
    if (level > severity_) {
        severity_ = level;
    }
}

bool QDResult::onCheckFailure() const noexcept {
    return true;
}

bool QDResult::appendText(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    bool appended = appendFormattedV(format, args);
    va_end(args);
    return appended;
}

bool QDResult::appendText(int8_t severity, const char* format, ...) noexcept {
    raiseSeverity(severity);
    va_list args;
    va_start(args, format);
    bool appended = appendFormattedV(format, args);
    va_end(args);
    return appended;
}

bool QDResult::appendText(int8_t severity, QDResultCode code, const char* format, ...) noexcept {
    raiseSeverity(severity);
    setCode(code);
    va_list args;
    va_start(args, format);
    bool appended = appendFormattedV(format, args);
    va_end(args);
    return appended;
}

bool QDResult::appendText(const std::string& text) noexcept {
    if (text.empty()) {
        return false;
    }
    // Returns true even when appendLine drops or cuts the line at kAppendLimit.
    appendLine(text.data(), text.size());
    return true;
}

bool QDResult::appendText(int8_t severity, const std::string& text) noexcept {
    // The severity is raised only after a line went in, so an empty text leaves the result
    // untouched.
    if (!appendText(text)) {
        return false;
    }
    raiseSeverity(severity);
    return true;
}

bool QDResult::appendText(int8_t severity, QDResultCode code, const std::string& text) noexcept {
    if (!appendText(severity, text)) {
        return false;
    }
    setCode(code);
    return true;
}

void QDResult::appendResult(const QDResult& other, const char* file, uint32_t line,
                            const char* function) noexcept {
    // Only an error is merged, and an existing error code wins: this result at 2008 merged with
    // 2024 stays 2008, while the line names 2024.
    if (!other._isQDResultError()) {
        return;
    }
    QDResultCode otherCode = other.code_;
    if (!_isQDResultError()) {
        code_ = otherCode;
    }
    (void)appendText("Appended: (%d) \"%s\" at %s\n\t[%s]", static_cast<int>(otherCode),
                     qdResultCodeName(otherCode), qdFormatSourceLocation(function, file, line).c_str(),
                     other.getText());
}

void QDResult::assignFormatted(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    assignFormattedV(format, args);
    va_end(args);
}

void QDResult::assignFormattedV(const char* format, va_list args) noexcept {
    qdrt::str::internal::CWriteableBuffer buffer;
    QDResultCode formatted =
        qdrt::str::internal::formatToBuffer(&buffer, kFormatInitialSize, kFormatLimit, format, args);
    // On any other outcome the text is left as it was, which for the constructors means empty.
    if (formatted == QDError::eNoError || formatted == QDStatus::eTruncated) {
        (void)text_.assign(buffer.data(), cutToMaxLength(buffer.length()));
    }
}

bool QDResult::appendFormattedV(const char* format, va_list args) noexcept {
    if (format == nullptr) {
        return false;
    }
    qdrt::str::internal::CWriteableBuffer buffer;
    QDResultCode formatted =
        qdrt::str::internal::formatToBuffer(&buffer, kFormatInitialSize, kFormatLimit, format, args);
    bool hasText = formatted == QDError::eNoError || formatted == QDStatus::eTruncated;
    // A failed format still appends an empty line, so the separator is added and true is returned.
    appendLine(hasText ? buffer.data() : "", hasText ? buffer.length() : 0);
    return true;
}

void QDResult::appendLine(const char* line, size_t length) noexcept {
    if (!text_.isEmpty()) {
        // When even the separator does not fit, the whole line is dropped rather than leaving a
        // separator with nothing after it.
        if (text_.length() + 2 > kAppendLimit || !text_.append("\n\t", 2)) {
            return;
        }
    }
    // The min keeps room at zero for a text already past kAppendLimit from an assignment, instead
    // of wrapping. With 65530 characters, the separator brings the text to 65532 and one character
    // of the line fits.
    size_t room = kAppendLimit - std::min<size_t>(text_.length(), kAppendLimit);
    (void)text_.append(line, static_cast<uint16_t>(std::min(length, room)));
}
