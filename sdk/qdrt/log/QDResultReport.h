// Writing results and broken conditions to the log: results with their code, code name and history,
// the reports every layer makes when it hands an error up or gives up on one, and the assertion and
// verification reports. Everything goes through QDLogger; nothing changes the result it reports. Callable
// from any thread. The location texts are those of qdFormatSourceLocation (", file.cpp:12" when no
// function is given).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResult.h"

// Logs result at level (-1: the result's own severity) with function as the record's function: the
// printf-style prefix when format is not null, then "(code) \"name\"" and the result's text, each on its
// own line.
void qdLogResult(int32_t level, const char* function, const QDResult& result, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Logs result at severity with "<label> at <location>" as its prefix. The label is "Debug message",
// "Information", "Warning" or "Error" for the severities 0 to 3, empty for any other.
void qdReportResult(int32_t severity, const QDResult& result, const char* file, uint32_t line,
                    const char* function);
// As above, with text in place of the label.
void qdReportResult(int32_t severity, const QDResult& result, const char* text, const char* file,
                    uint32_t line, const char* function);
// qdReportResult, only when result is an error.
void qdReportResultIfError(int32_t severity, const QDResult& result, const char* file, uint32_t line,
                           const char* function);
void qdReportResultIfError(int32_t severity, const QDResult& result, const char* text, const char* file,
                           uint32_t line, const char* function);

// Reports an error result with severity 3 and answers true; answers false for a success.
bool qdCheckAndReportError(const QDResult& result, const char* file, uint32_t line, const char* function);
// Reports a code above 2000 as a result without text, with severity 3; answers whether it was above 2000.
bool qdCheckAndReportErrorCode(QDResultCode code, const char* file, uint32_t line, const char* function);

// Logs at level 3 that the member named memberName still points somewhere, when pointer is not null.
void qdCheckPointerMemberReleased(const void* pointer, const char* memberName, const char* file,
                                  uint32_t line, const char* function);
// Logs "<text>- <location>" at level, with function as the record's function.
void qdLogAtLocation(int32_t level, const char* text, const char* file, uint32_t line, const char* function);
// Logs at level 3 the text of a failed COM-style call's status, with the location.
void qdLogComCallFailure(QDHResult status, const char* file, uint32_t line, const char* function);

// Level 6 "Assertion failure at <location>".
void qdReportAssertionFailure(const char* location);
// Level 6 "Assertion failure at <location>." (with the period).
void qdReportAssertionFailureAt(const char* location);
// Level 6 "Assertion failure at <location>. <message>", the printf-style message cut to 510 characters.
void qdReportAssertionFailure(const char* format, const char* location, ...)
    __attribute__((format(printf, 1, 3)));
// As above, formatting the message into the caller's buffer of size bytes (cut to size - 2 characters and
// always terminated). Without a buffer (null or size 0) a 512-byte one is taken for the call; when even
// that fails, logs "Allocation failure for var arg parsing of assertion failure at <location>" instead.
void qdReportAssertionFailure(char* buffer, size_t size, const char* format, const char* location, ...)
    __attribute__((format(printf, 3, 5)));

// Level 3 "(<expression>) failed: <message> in <where>. (Last OS error: <osError>)", the printf-style message
// cut to 510 characters.
void qdReportVerifyFailure(const char* expression, const char* format, const char* where, int osError, ...)
    __attribute__((format(printf, 2, 5)));
// Level 3 "Boost test (<expression>) failed in <file's base name> at line <line>. (Last OS error: 0)".
// function is not used. Answers true.
bool qdReportBoostTestFailure(const char* expression, const char* function, const char* file, uint32_t line);

// The failure of a hard requirement (QD_REQUIRE): reports "Assertion failure at <location>" and raises
// QDRequireException.
[[noreturn]] void qdRequireFailed(const char* file, uint32_t line, const char* function);
