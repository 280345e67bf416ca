// Number-to-text helpers and in-place case mapping of C strings, as the C runtime would give them.
// Stateless; safe on any thread.
//
// The number helpers write the digits, a minus sign for a negative signed value and the
// terminator into buffer. They answer 2005 (QDError::eBadParameter) for a null buffer, 2016
// (QDError::eBadIndex) when size is not greater than the text's length plus one (the buffer must
// hold the text, its terminator and one byte more; nothing is written then), 2000 otherwise. The
// radix forms take digits 0-9 then a-z; a radix outside 2 to 36 is a failed requirement (logged,
// then QDRequireException), checked before the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResultCode.h"

// Room for any number in any radix: 64 binary digits, a sign and the terminator.
constexpr size_t kQDNumberTextSize = 66;

// Signed decimal.
QDResultCode qdItoa(int32_t value, char* buffer, size_t size);
QDResultCode qdI64toa(int64_t value, char* buffer, size_t size);
// Unsigned, in a radix.
QDResultCode qdUtoa(uint32_t value, char* buffer, size_t size, uint32_t radix);
QDResultCode qdUi64toa(uint64_t value, char* buffer, size_t size, uint32_t radix);

// Map the ASCII letters of a C string in place; other bytes stay. Null does nothing.
void qdStrToUpper(char* text) noexcept;
void qdStrToLower(char* text) noexcept;
