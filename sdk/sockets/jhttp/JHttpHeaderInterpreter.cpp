#include "sockets/jhttp/JHttpHeaderInterpreter.h"

#include <cstring>
#include <limits>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

// Content-Length values up to this fit the signed 32-bit lengths the body framing works with.
constexpr int64_t kMaxContentLength = std::numeric_limits<int32_t>::max();

// The separators of a comma list value: comma, blank and tab.
constexpr char kTokenSeparators[] = ", \t";

// One element of a Content-Length value: length bytes at text, blanks and tabs around it dropped.
QDResult readLength(const char* text, size_t length, int64_t& number) {
    const char* begin = text;
    const char* end = text + length;
    JHttpUtil::trimBlanks(begin, end);
    const char* digit = begin;
    number = 0;
    for (; digit < end && *digit >= '0' && *digit <= '9'; ++digit) {
        // Beyond the limit the number stays above it, so that a long run of digits cannot wrap.
        if (number <= kMaxContentLength) {
            number = number * 10 + (*digit - '0');
        }
    }
    if (digit == end && digit != begin) {
        if (number > kMaxContentLength) {
            return QDResult(QDError::eBadFormat, "Content-Length too large", QD_LOCATION);
        }
        return QDError::eNoError;
    }
    // Not digits alone: the number reading names what it cannot read, and a sign or a tail after
    // the digits gets a failure of its own.
    QDString element;
    QD_RETURN_IF_ERROR(element.assign(begin, static_cast<size_t>(end - begin)));
    QD_RETURN_IF_ERROR(element.toInt64(number, 10));
    if (number < 0) {
        return QDResult(QDError::eBadFormat, "Negative Content-Length", QD_LOCATION);
    }
    if (number > kMaxContentLength) {
        return QDResult(QDError::eBadFormat, "Content-Length too large", QD_LOCATION);
    }
    return QDResult(QDError::eBadFormat, "Content-Length not a plain decimal number", QD_LOCATION);
}

uint8_t* appendBytes(uint8_t* out, const char* text, size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

bool JHttpHeaderInterpreter::getHeader(const char* name, QDString& value) const {
    const auto found = findHeader(name);
    if (found == headers_.end()) {
        value.setEmpty();
        return false;
    }
    value = found->value;
    return true;
}

JHttpHeaderList::const_iterator JHttpHeaderInterpreter::findHeader(const char* name) const {
    return findHeader(name, headers_.begin());
}

JHttpHeaderList::const_iterator JHttpHeaderInterpreter::findHeader(
    const char* name, JHttpHeaderList::const_iterator from) const {
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    for (; from != headers_.end(); ++from) {
        if (from->isNamed(name, length)) {
            break;
        }
    }
    return from;
}

bool JHttpHeaderInterpreter::getHeaderValues(const char* name, std::vector<QDString>& values) const {
    values.clear();
    for (auto it = findHeader(name); it != headers_.end(); it = findHeader(name, std::next(it))) {
        values.push_back(it->value);
    }
    return !values.empty();
}

bool JHttpHeaderInterpreter::containsHeaderValue(const char* name, const QDString& value) const {
    for (auto it = findHeader(name); it != headers_.end(); it = findHeader(name, std::next(it))) {
        if (it->value.icompare(value.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool JHttpHeaderInterpreter::containsHeaderToken(const char* name, const QDString& token) const {
    for (auto it = findHeader(name); it != headers_.end(); it = findHeader(name, std::next(it))) {
        if (holdsToken(it->value, token)) {
            return true;
        }
    }
    return false;
}

bool JHttpHeaderInterpreter::holdsToken(const QDString& value, const QDString& token) {
    const size_t tokenLength = token.getLength();
    const char* text = value.c_str();
    while (*text != 0) {
        const size_t length = std::strcspn(text, kTokenSeparators);
        // The usual spelling matches byte for byte, which costs less than comparing without case.
        if (length == tokenLength &&
            (std::memcmp(text, token.c_str(), length) == 0 || token.nicompare(text, length) == 0)) {
            return true;
        }
        text += length;
        text += std::strspn(text, kTokenSeparators);
    }
    return false;
}

QDResult JHttpHeaderInterpreter::getContentLength(uint64_t& length) const {
    const auto found = findHeader("Content-Length");
    if (found == headers_.end()) {
        return QDError::eNotFound;
    }
    return getContentLength(length, found);
}

QDResult JHttpHeaderInterpreter::getContentLength(uint64_t& length,
                                                  JHttpHeaderList::const_iterator first) const {
    int64_t number = -1;
    for (auto found = first; found != headers_.end();
         found = findHeader("Content-Length", std::next(found))) {
        const char* text = found->value.c_str();
        for (;;) {
            const size_t elementLength = std::strcspn(text, ",");
            int64_t element = 0;
            QD_RETURN_IF_ERROR(readLength(text, elementLength, element));
            if (number >= 0 && element != number) {
                return QDResult(QDError::eBadFormat, "Conflicting Content-Length values", QD_LOCATION);
            }
            number = element;
            if (text[elementLength] == 0) {
                break;
            }
            text += elementLength + 1;
        }
    }
    length = static_cast<uint64_t>(number);
    return QDError::eNoError;
}

QDResult JHttpHeaderInterpreter::writeHeaders(QDMemWriter& writer) const {
    const size_t size = getWireSize();
    if (size == 0) {
        return QDError::eNoError;
    }
    // One room for every field: a checked write per piece costs more than the piece.
    const QDResultCode room = writer.ensureAvailable(size);
    if (room != QDError::eNoError) {
        return QD_ERROR_RETURNED(room);
    }
    writeHeaders(writer.getCurrent());
    // Within the room just made: nothing can fail.
    static_cast<void>(writer.advance(size, false));
    return QDError::eNoError;
}

uint8_t* JHttpHeaderInterpreter::writeHeaders(uint8_t* out) const {
    for (const JHttpHeader& header : headers_) {
        out = appendBytes(out, header.name.c_str(), header.name.getLength());
        out = appendBytes(out, ": ", 2);
        out = appendBytes(out, header.value.c_str(), header.value.getLength());
        out = appendBytes(out, "\r\n", 2);
    }
    return out;
}

size_t JHttpHeaderInterpreter::getWireSize() const {
    size_t size = 0;
    for (const JHttpHeader& header : headers_) {
        size += header.name.getLength() + 2 + header.value.getLength() + 2;  // "name: value" CR LF
    }
    return size;
}

}  // namespace sockets::jhttp
