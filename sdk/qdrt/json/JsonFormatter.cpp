/*
 * Writes JSON text as a content handler: each scalar, key and bracket call first has writePrefix
 * add what the position needs, then appends its own text. depth and four flags carry that position
 * from call to call; compact and indented output differ only in the newline, indentation and
 * separator chosen at construction, so one path serves both. Strings are escaped through a
 * 256-entry table, and numbers are written by std::to_chars, which ignores the process locale.
 */
#include "qdrt/json/JsonFormatter.h"

#include <array>
#include <charconv>

namespace foundation::json {

namespace {

// How each byte is written inside quotation marks: 0 as it is, 'u' as \u00XX, any other character
// c as a backslash and c. Bytes 80-FF pass unchanged, so UTF-8 text is written as it stands.
constexpr std::array<char, 256> makeEscapes() {
    std::array<char, 256> escapes{};
    for (int c = 0x00; c < 0x20; ++c) {
        escapes[c] = 'u';
    }
    escapes[0x7F] = 'u';
    escapes['\b'] = 'b';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\f'] = 'f';
    escapes['\r'] = 'r';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    return escapes;
}

constexpr std::array<char, 256> kEscapes = makeEscapes();

// Room for any 64-bit integer or any double at 17 significant digits, sign and exponent included.
constexpr size_t kNumberBufferSize = 32;

}  // namespace

// Compact: newline is empty and indentSize 0, so writePrefix adds only commas and the tab is never
// written.
JsonFormatter::JsonFormatter(std::string& target)
    : out(&target), indentChar('\t'), indentSize(0), separator(":") {}

// With tabs indentSize becomes 1, so each level gets exactly one tab, whatever size was asked for.
JsonFormatter::JsonFormatter(std::string& target, bool useSpaces, uint32_t size)
    : out(&target),
      newline("\n"),
      indentChar(useSpaces ? ' ' : '\t'),
      indentSize(useSpaces ? size : 1),
      separator(" : ") {}

JsonFormatter::~JsonFormatter() = default;

void JsonFormatter::startArray() {
    openContainer('[');
}

void JsonFormatter::endArray() {
    closeContainer(']');
}

void JsonFormatter::startObject() {
    openContainer('{');
}

void JsonFormatter::endObject() {
    closeContainer('}');
}

void JsonFormatter::objectKey(const std::string& key) {
    writePrefix();
    writeQuoted(key);
    *out += separator;
    afterKey = true;
}

void JsonFormatter::nullValue() {
    writePrefix();
    *out += "null";
}

void JsonFormatter::boolValue(bool value) {
    writePrefix();
    *out += value ? "true" : "false";
}

void JsonFormatter::int32Value(int32_t value) {
    writeNumber(value);
}

void JsonFormatter::uint32Value(uint32_t value) {
    writeNumber(value);
}

void JsonFormatter::int64Value(int64_t value) {
    writeNumber(value);
}

void JsonFormatter::uint64Value(uint64_t value) {
    writeNumber(value);
}

void JsonFormatter::doubleValue(double value) {
    writeNumber(value);
}

void JsonFormatter::stringValue(const std::string& value) {
    writePrefix();
    writeQuoted(value);
}

// Example, compact [1,2]: the '[' comes at the start and gets nothing, 1 is first in its container
// and gets no comma, 2 gets ',', and ']' is closing, so it gets no comma. In an empty container
// the close finds firstInContainer still set, which makes an indented {} come out as "{\n}".
void JsonFormatter::writePrefix() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (atStart) {
        atStart = false;
        return;
    }
    if (firstInContainer) {
        firstInContainer = false;
    } else if (!closing) {
        *out += ',';
    }
    closing = false;
    *out += newline;
    out->append(static_cast<size_t>(indentSize) * depth, indentChar);
}

void JsonFormatter::openContainer(char bracket) {
    writePrefix();
    *out += bracket;
    // depth rises after the bracket is written, so the bracket is indented at the outer level and
    // its items at the inner one.
    ++depth;
    firstInContainer = true;
}

void JsonFormatter::closeContainer(char bracket) {
    // afterKey is cleared so the bracket always gets its line break; depth falls first so the
    // bracket lines up with its opening one; closing keeps the comma a previous item would bring.
    afterKey = false;
    --depth;
    closing = true;
    writePrefix();
    *out += bracket;
}

void JsonFormatter::writeQuoted(const std::string& text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    *out += '"';
    const char* run = text.data();
    const char* const end = run + text.size();
    // Bytes that need no escape gather into a run that is appended in one step when an escaped
    // byte or the end comes; for a"b that is a, then \", then b.
    for (const char* p = run; p < end; ++p) {
        const uint8_t byte = static_cast<uint8_t>(*p);
        const char escape = kEscapes[byte];
        if (escape == 0) {
            continue;
        }
        out->append(run, p);
        if (escape == 'u') {
            const char unit[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
            out->append(unit, sizeof(unit));
        } else {
            const char pair[] = {'\\', escape};
            out->append(pair, sizeof(pair));
        }
        run = p + 1;
    }
    out->append(run, end);
    *out += '"';
}

template <typename T>
void JsonFormatter::writeNumber(T value) {
    writePrefix();
    char buffer[kNumberBufferSize];
    std::to_chars_result written{};
    if constexpr (std::is_floating_point_v<T>) {
        // The same text as %.17g, and as a classic-locale stream at precision 17, including nan
        // and inf.
        written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    } else {
        // Integers take their shortest decimal form; the longest, the uint64_t maximum, is 20
        // digits, well within the buffer.
        written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    }
    // written.ptr marks the end of the digits to_chars wrote.
    out->append(buffer, written.ptr);
}

bool writeCompact(const JsonValue& value, std::string& out) {
    // A fresh formatter per call starts with depth 0 and atStart set; text already in out stays
    // and the value's text follows it.
    JsonFormatter formatter(out);
    value.traverse(formatter);
    return true;
}

bool writeFormatted(const JsonValue& value, bool useSpaces, uint32_t indentSize, std::string& out) {
    JsonFormatter formatter(out, useSpaces, indentSize);
    value.traverse(formatter);
    return true;
}

}  // namespace foundation::json
