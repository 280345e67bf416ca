#include "sockets/jhttp/JHttpResponseParser.h"

#include <cstdint>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderPool.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

// A line that starts with one of these continues the field before it (a bare CR or a NUL fails
// the line before this is asked).
bool isWhiteSpace(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\v':
        case '\f':
            return true;
        default:
            return false;
    }
}

// Whether the line holds a byte that some peers take for its end and others read past: a CR left
// there because no LF followed it, or a NUL.
bool holdsLineBreak(const char* line, size_t length) {
    return std::memchr(line, '\r', length) != nullptr || std::memchr(line, 0, length) != nullptr;
}

// The eight bytes at bytes as a number whose lowest byte is the first.
uint64_t loadLittleEndian(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The colon that ends a name made only of bytes above ' ', as names usually are, found eight bytes
// at a time; null when another byte comes before a colon or no colon comes, for the caller to look
// at closely. Of the bytes a word test flags, the first is always right: a flag is wrong only above
// a byte that borrowed.
const char* findPlainNameEnd(const char* name, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = kOnes * 0x80;
    const char* c = name;
    for (; end - c >= 8; c += 8) {
        const uint64_t word = loadLittleEndian(c);
        const uint64_t colons = word ^ (kOnes * ':');
        const uint64_t flags =
            ((colons - kOnes) & ~colons & kHighBits) | ((word - kOnes * 0x21) & ~word & kHighBits);
        if (flags != 0) {
            const char* first = c + __builtin_ctzll(flags) / 8;
            return *first == ':' ? first : nullptr;
        }
    }
    for (; c < end; ++c) {
        if (*c == ':') {
            return c;
        }
        if (static_cast<unsigned char>(*c) <= ' ') {
            return nullptr;
        }
    }
    return nullptr;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends with a capacity that at least doubles: a value folded over many short lines would
// otherwise be copied whole for every line, which grows with the square of its length.
QDResult appendGrowing(QDString& text, const char* tail, size_t count) {
    const size_t length = static_cast<size_t>(text.getLength());
    const size_t capacity = static_cast<size_t>(text.getNumBytesAllocated());
    if (length + count >= capacity) {
        static_cast<void>(text.getWritableBuffer(2 * (length + count)));
        text.releaseWritableBuffer(length);
    }
    QD_RETURN_IF_ERROR(text.append(tail, count));
    return QDError::eNoError;
}

// Drops blanks and tabs from the end of the text.
QDResult trimEnd(QDString& text) {
    size_t length = static_cast<size_t>(text.getLength());
    while (length > 0 && JHttpUtil::isBlank(text.c_str()[length - 1])) {
        --length;
    }
    QD_RETURN_IF_ERROR(text.truncate(length));
    return QDError::eNoError;
}

// Sets the field's name to [name, nameEnd) and its value to [value, end), bytes of a line that holds
// no NUL: the first failure.
QDResult fillField(JHttpHeader& field, const char* name, const char* nameEnd, const char* value,
                   const char* end) {
    QDResult filled = field.name.assignMeasured(name, static_cast<size_t>(nameEnd - name));
    if (filled._isQDResultError()) {
        return filled;
    }
    return field.value.assignMeasured(value, static_cast<size_t>(end - value));
}

}  // namespace

QDResult JHttpResponseParser::parseStatusLine(const char* line, size_t length) {
    if (holdsLineBreak(line, length)) {
        return QDResult(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside the HTTP status line",
                        QD_LOCATION);
    }
    // The line holds no NUL, so a NUL stands for its end.
    const auto at = [line, length](size_t index) { return index < length ? line[index] : '\0'; };
    static constexpr char kName[] = "HTTP/";
    constexpr size_t kNameLength = sizeof kName - 1;
    // "HTTP/" digit "." digit
    constexpr size_t kVersionLength = kNameLength + 3;
    if (length < kNameLength || std::memcmp(line, kName, kNameLength) != 0 || !isDigit(at(kNameLength)) ||
        at(kNameLength + 1) != '.' || !isDigit(at(kNameLength + 2)) ||
        (at(kVersionLength) != ' ' && at(kVersionLength) != 0)) {
        return QDResult(QDNetworkError::eHTTPError, "HTTP version malformed in the status line", QD_LOCATION);
    }
    const size_t status = kVersionLength;
    if (at(status) != ' ' || !isDigit(at(status + 1)) || !isDigit(at(status + 2)) ||
        !isDigit(at(status + 3)) || (at(status + 4) != 0 && at(status + 4) != ' ')) {
        return QDResult(QDNetworkError::eHTTPError, "HTTP status code malformed in the status line",
                        QD_LOCATION);
    }
    const uint32_t code = static_cast<uint32_t>((line[status + 1] - '0') * 100 +
                                                (line[status + 2] - '0') * 10 + (line[status + 3] - '0'));
    const char* reason = line + (at(status + 4) == 0 ? status + 4 : status + 5);
    QD_RETURN_IF_ERROR(response_->setStatusLine(code, line, kVersionLength, reason,
                                                static_cast<size_t>(line + length - reason)));
    return QDError::eNoError;
}

QDResult JHttpResponseParser::parseHeaderLine(const char* line, size_t length) {
    if (length == 0) {
        fieldOpen_ = false;
        return QDError::eEnd;
    }
    if (holdsLineBreak(line, length)) {
        dropOpenField();
        return QDResult(QDError::eBadFormat, "Carriage return or NUL byte inside a header line", QD_LOCATION);
    }
    const char* const end = line + length;
    if (isWhiteSpace(*line)) {
        if (!fieldOpen_) {
            return QDResult(QDError::eBadFormat, "Continuation line without a header field", QD_LOCATION);
        }
        return fold(line, end);
    }
    fieldOpen_ = false;
    const char* name = line;
    while (name < end && *name == ':') {
        ++name;
    }
    if (name == end) {
        return QDResult(QDError::eBadFormat, "Header line without a name", QD_LOCATION);
    }
    const char* nameEnd = findPlainNameEnd(name, end);
    if (nameEnd == nullptr) {
        nameEnd = static_cast<const char*>(std::memchr(name, ':', static_cast<size_t>(end - name)));
        if (nameEnd == nullptr) {
            return QDResult(QDError::eBadFormat, "Header line without a colon", QD_LOCATION);
        }
        for (const char* c = name; c < nameEnd; ++c) {
            if (isWhiteSpace(*c)) {
                return QDResult(QDError::eBadFormat, "White space in the name of a header line", QD_LOCATION);
            }
        }
    }
    const char* value = nameEnd + 1;
    while (value < end && JHttpUtil::isBlank(*value)) {
        ++value;
    }
    JHttpHeader& field = JHttpHeaderPool::append(response_->ownHeaders());
    fieldOpen_ = true;
    const QDResult filled = fillField(field, name, nameEnd, value, end);
    if (filled._isQDResultError()) {
        dropOpenField();
        return QD_ERROR_RETURNED(filled);
    }
    return QDError::eNoError;
}

QDResult JHttpResponseParser::fold(const char* line, const char* end) {
    while (line < end && isWhiteSpace(*line)) {
        ++line;
    }
    QDString& value = response_->ownHeaders().back().value;
    QD_RETURN_IF_ERROR(trimEnd(value));
    if (line == end) {
        return QDError::eNoError;
    }
    if (value.getLength() != 0) {
        QD_RETURN_IF_ERROR(appendGrowing(value, " ", 1));
    }
    QD_RETURN_IF_ERROR(appendGrowing(value, line, static_cast<size_t>(end - line)));
    return QDError::eNoError;
}

void JHttpResponseParser::dropOpenField() {
    if (fieldOpen_) {
        fieldOpen_ = false;
        response_->ownHeaders().pop_back();
    }
}

}  // namespace sockets::jhttp
