// The source location text that every result line and failure report names: the function text
// (usually none), then ", " and the lower-cased base name of the file, ":" and the line,
// as in ", file.cpp:7".
#pragma once

#include <cstdint>

#include "qdrt/core/QDShortString.h"

// A null function gives no function text; the part from the comma on is at most 255 characters.
QDShortString qdFormatSourceLocation(const char* function, const char* file, uint32_t line);
