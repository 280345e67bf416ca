// Status codes of other systems (errno, COM-style HRESULT, Mac OSStatus, HTTP status) turned into
// result codes, and results that name the failed call and the foreign value. Any value without
// an entry in a table gives 2001 (QDError::eSomeError).
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

// A COM-style status: negative for failures, printed as unsigned hexadecimal.
using QDHResult = int32_t;
// A Mac OSStatus: negative for failures.
using QDOSStatus = int32_t;

QDResultCode qdResultCodeFromErrno(int errorNumber) noexcept;
QDResultCode qdResultCodeFromHResult(QDHResult value) noexcept;
QDResultCode qdResultCodeFromOSStatus(QDOSStatus status) noexcept;
// 200-206 give 1200-1206; the named error statuses 13000 + status; every other value 13000.
QDResultCode qdResultCodeFromHttpStatus(int32_t status) noexcept;

// "Method "<name>" returned HRESULT [0X...]. " (a null name reads "<Unknown>") with the mapped code.
QDResult qdResultFromHResult(const char* methodName, QDHResult value) noexcept;
// The same text with the line "Error returned to <location>", carrying the given code.
QDResult qdResultFromHResult(QDHResult value, QDResultCode code, const char* methodName, const char* file,
                             uint32_t line, const char* function) noexcept;
// "Method "<name>" returned CRT error [<n>]. " followed by the system's text for the number.
QDResult qdResultFromErrno(const char* methodName, int errorNumber) noexcept;
// "Method "<name>" returned Mac OSStatus [<n>] (<error text>). " followed by the comment text.
QDResult qdResultFromOSStatus(const char* methodName, QDOSStatus status) noexcept;
