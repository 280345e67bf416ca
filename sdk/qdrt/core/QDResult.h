// The outcome of every operation: a code, a severity on the logger's level scale (0 debug,
// 1 information, 2 warning, 3 error, 5 statistics, 6 critical) and a text that collects the error's
// path, one line per level that handed it up, each naming its source location; lines are separated
// by "\n\t". A plain value returned by value: copies are deep, moves take the text over, and a
// result without text (every plain success) allocates nothing. Its operations never throw; an
// allocation failure inside one ends the process. One thread at a time.
//
// Pass results up with the macros of QDResultMacros.h rather than the location constructors below.
// Beware that a printf-style constructor whose arguments after the format happen to be
// (const char*, integer, const char*) selects the location form instead.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "qdrt/core/IBufferAllocator.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDShortString.h"

#define QD_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))

// A result as a plain record, for storage and for crossing into code that knows no QDResult.
struct QDResultRecord {
    uint32_t code = 0;
    std::string text;
};

class [[nodiscard]] QDResult {
public:
    // Formatted texts are cut to 65534 characters: the formatting limit counts the terminator.
    static constexpr size_t kFormatLimit = 65535;
    // Appended lines keep the whole text within 65533 characters.
    static constexpr uint16_t kAppendLimit = 65533;

    // Code 0 (a success), severity 0, no text.
    QDResult() noexcept;
    explicit QDResult(IBufferAllocator* allocator) noexcept;
    // Defined here: most results are made from a bare code, many times on every path.
    // NOLINTNEXTLINE(google-explicit-constructor): codes are results
    QDResult(QDResultCode code) noexcept : code_(code), severity_(0) {}
    // A null format gives no text.
    QDResult(QDResultCode code, const char* format, ...) noexcept QD_PRINTF_FORMAT(3, 4);
    QDResult(int8_t severity, QDResultCode code, const char* format, ...) noexcept QD_PRINTF_FORMAT(4, 5);
    QDResult(QDResultCode code, const std::string& text) noexcept;
    QDResult(int8_t severity, QDResultCode code, const std::string& text) noexcept;
    QDResult(const QDResultRecord& record) noexcept;  // NOLINT(google-explicit-constructor)
    QDResult(const QDResult& other) noexcept;
    QDResult(const QDResult& other, IBufferAllocator* allocator) noexcept;
    // Defined here, as the move assignment: most results are moved, mostly with no text.
    QDResult(QDResult&& other) noexcept
        : text_(std::move(other.text_)), code_(other.code_), severity_(other.severity_) {}

    // A new failure: "<text> at <location>".
    QDResult(QDResultCode code, const char* text, const char* file, uint32_t line,
             const char* function) noexcept;
    // Hands `cause` up: its code, severity and text with the line "<text> at <location>" appended;
    // "Error returned" is the usual text.
    QDResult(const QDResult& cause, const char* text, const char* file, uint32_t line,
             const char* function) noexcept;
    // Replaces the cause's code: a success code gives a plain result with no text; otherwise the
    // cause's text and severity with the line "Error (<cause code>) "<name>" returned at <location>".
    QDResult(const QDResult& cause, QDResultCode code, const char* file, uint32_t line,
             const char* function) noexcept;
    // Replaces the cause's code, keeping its text and severity and appending the line
    // "<text>, error (<cause code>) "<name>" at <location>".
    QDResult(const QDResult& cause, QDResultCode code, const char* text, const char* file, uint32_t line,
             const char* function) noexcept;

    ~QDResult() = default;

    // Copies code, severity and text; assigning a result to itself does nothing.
    QDResult& operator=(const QDResult& other) noexcept;
    QDResult& operator=(QDResult&& other) noexcept {
        text_ = std::move(other.text_);
        code_ = other.code_;
        severity_ = other.severity_;
        return *this;
    }
    // The record's code and text, severity 0.
    QDResult& operator=(const QDResultRecord& record) noexcept;
    operator QDResultRecord() const noexcept;  // NOLINT(google-explicit-constructor)

    // An error has code 2001 or more, compared as signed 32-bit numbers; everything else, code 0
    // included, is a success.
    bool _isQDResultError() const noexcept { return static_cast<int32_t>(code_) >= 2001; }

    QDResultCode getCode() const noexcept { return code_; }
    int32_t getSeverity() const noexcept { return severity_; }
    // Never null.
    const char* getText() const noexcept { return text_.c_str(); }
    bool isTextEmpty() const noexcept { return text_.isEmpty(); }

    // The text stays as it is.
    void setCode(QDResultCode code) noexcept { code_ = code; }

    // Levels 4 and 5 never change the severity; any other level replaces a lower one.
    void raiseSeverity(int8_t level) noexcept;

    // Called on the result a failed parameter or state check has just built; returns true.
    // Kept out of line so that a debugger can stop on every failed check.
    bool onCheckFailure() const noexcept;

    // Appends one printf-style line, preceded by "\n\t" unless the text is empty, cut so that the
    // whole text stays within kAppendLimit characters. False, unchanged, for a null format.
    bool appendText(const char* format, ...) noexcept QD_PRINTF_FORMAT(2, 3);
    // As above after raising the severity (and setting the code).
    bool appendText(int8_t severity, const char* format, ...) noexcept QD_PRINTF_FORMAT(3, 4);
    bool appendText(int8_t severity, QDResultCode code, const char* format, ...) noexcept
        QD_PRINTF_FORMAT(4, 5);
    // Appends the text as one line; false, unchanged, for an empty text.
    bool appendText(const std::string& text) noexcept;
    // As above; only a line actually appended raises the severity (and sets the code).
    bool appendText(int8_t severity, const std::string& text) noexcept;
    bool appendText(int8_t severity, QDResultCode code, const std::string& text) noexcept;

    // Merges another result's error: nothing for a success; otherwise takes its code unless this
    // result is an error already, and appends the line
    // "Appended: (<code>) "<name>" at <location>\n\t[<other's text>]". The severity stays.
    void appendResult(const QDResult& other, const char* file, uint32_t line, const char* function) noexcept;

    // Writes the result to the log as one record with no function and no component: the printf-style
    // prefix (none for a null format) and "\n\t", then "(<code>) "<name>"", then "\n\t" and the text when
    // there is one; a piece that would pass 65534 characters is left out. log writes at the result's own
    // severity, the others at the level they name (logLevel4: a record that makes no line). Defined with
    // the result reports, in qdrt/log/QDResultReport.cpp.
    void log(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void log(int32_t level, const char* format, ...) const noexcept QD_PRINTF_FORMAT(3, 4);
    void logDebug(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logInfo(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logWarning(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logError(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logLevel4(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logStatistics(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);
    void logCritical(const char* format, ...) const noexcept QD_PRINTF_FORMAT(2, 3);

private:
    void assignFormatted(const char* format, ...) noexcept QD_PRINTF_FORMAT(2, 3);
    void assignFormattedV(const char* format, va_list args) noexcept;
    bool appendFormattedV(const char* format, va_list args) noexcept;
    void appendLine(const char* line, size_t length) noexcept;

    QDShortString text_;  // empty, or lines separated by "\n\t"; at most 65534 characters
    QDResultCode code_;   // 0 until set
    int8_t severity_;     // a log level; 0 until raised
};
