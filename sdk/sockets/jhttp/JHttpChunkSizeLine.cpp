#include "sockets/jhttp/JHttpChunkSizeLine.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

namespace {

// Significant hexadecimal digits of the largest chunk size read: 32 bits.
constexpr size_t kMaxSizeDigits = 8;

// The digit's value, or -1 for a character that is no hexadecimal digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

QDResult JHttpChunkSizeLine::parse(const char* line, size_t length, uint32_t& size) {
    size_t digits = 0;
    while (digits < length && hexValue(line[digits]) >= 0) {
        ++digits;
    }
    if (digits == 0) {
        return QDResult(QDError::eBadProtocol, "Chunk size missing", QD_LOCATION);
    }
    size_t rest = digits;
    while (rest < length && (line[rest] == ' ' || line[rest] == '\t')) {
        ++rest;
    }
    // A NUL anywhere after the size, extensions included, would end the line early for some peers.
    if (rest < length && (line[rest] != ';' || std::memchr(line + rest, 0, length - rest) != nullptr)) {
        return QDResult(QDError::eBadProtocol, "Chunk size line malformed", QD_LOCATION);
    }
    size_t first = 0;
    while (first + 1 < digits && line[first] == '0') {
        ++first;
    }
    if (digits - first > kMaxSizeDigits) {
        return QDResult(QDError::eBadProtocol, "Chunk size too large", QD_LOCATION);
    }
    uint32_t value = 0;
    for (size_t i = first; i < digits; ++i) {
        value = value << 4 | static_cast<uint32_t>(hexValue(line[i]));
    }
    size = value;
    return QDError::eNoError;
}

size_t JHttpChunkSizeLine::format(uint64_t length, bool closePrevious, char* out) {
    const int written =
        std::snprintf(out, kMaxFormattedSize, "%s%" PRIx64 "\r\n", closePrevious ? "\r\n" : "", length);
    return static_cast<size_t>(written);
}

}  // namespace sockets::jhttp
