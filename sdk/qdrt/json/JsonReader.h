// The JSON reader: turns UTF-8 text of a given length into a JsonValue by recursive descent, with
// the library's own white-space, number and string rules. It answers only with success or failure.
// The value data and containers it makes come from slabs (JsonSlab) that go back to the heap with
// the last value using them.
//
// Stateless between calls; each call keeps its positions on its own stack, so calls on different
// values may run on different threads at once.
#pragma once

#include <cstddef>

#include "qdrt/json/JsonValue.h"

namespace foundation::json {

// Text nested deeper than this many arrays and objects is refused, so that hostile input cannot
// exhaust the stack of the recursive descent (512 levels).
constexpr size_t kMaxJsonNestingDepth = 512;

// Reads one JSON value from the whole text: an optional UTF-8 byte-order mark in front, white space
// around it, nothing else. True on success with out replaced by the value read. On a failure inside
// the value out is untouched; when only the text after a complete value is wrong, false is returned
// and out already holds that value. A null text gives false.
bool parse(const char* text, size_t length, JsonValue& out);

// Reads one JSON value (after an optional byte-order mark and white space) from the front of the
// text and ignores what follows. On success out is replaced, *end (when end is not null) points just
// past the value, and true is returned; on failure out and *end are untouched.
bool parse(const char* text, size_t length, JsonValue& out, const char** end);

}  // namespace foundation::json
