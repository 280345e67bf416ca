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

QDResult writeText(QDMemWriter& writer, const char* text, size_t length) {
    const QDResultCode code = writer.writeBytes(text, length);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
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
    const size_t tokenLength = token.getLength();
    for (auto it = findHeader(name); it != headers_.end(); it = findHeader(name, std::next(it))) {
        const char* text = it->value.c_str();
        while (*text != 0) {
            const size_t length = std::strcspn(text, kTokenSeparators);
            if (length == tokenLength && token.nicompare(text, length) == 0) {
                return true;
            }
            text += length;
            text += std::strspn(text, kTokenSeparators);
        }
    }
    return false;
}

QDResult JHttpHeaderInterpreter::getContentLength(uint64_t& length) const {
    auto found = findHeader("Content-Length");
    if (found == headers_.end()) {
        return QDError::eNotFound;
    }
    int64_t number = -1;
    for (; found != headers_.end(); found = findHeader("Content-Length", std::next(found))) {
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
    for (const JHttpHeader& header : headers_) {
        QD_RETURN_IF_ERROR(writeText(writer, header.name.c_str(), header.name.getLength()));
        QD_RETURN_IF_ERROR(writeText(writer, ": ", 2));
        QD_RETURN_IF_ERROR(writeText(writer, header.value.c_str(), header.value.getLength()));
        QD_RETURN_IF_ERROR(writeText(writer, "\r\n", 2));
    }
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
