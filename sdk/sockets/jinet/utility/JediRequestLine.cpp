#include "sockets/jinet/utility/JediRequestLine.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDAsciiText.h"

namespace sockets::jinet {

namespace {

constexpr char kSeparators[] = " \t";
constexpr char kFirstToken[] = "JEDI";
constexpr char kThirdToken[] = "HTTP/1.0";
constexpr char kMalformed[] = "Malformed JEDI message";
constexpr bool kUrlCoding = true;

// The parameter token of a well-formed line, or false.
bool findParameterToken(const QDString& line, QDString& parameters) {
    const size_t first = line.findFirstNotOf(kSeparators);
    if (first == QDString::npos) {
        return false;
    }
    const size_t firstEnd = line.findFirstOf(kSeparators, first);
    if (firstEnd == QDString::npos || line.substr(first, firstEnd - first) != kFirstToken) {
        return false;
    }
    const size_t second = line.findFirstNotOf(kSeparators, firstEnd);
    if (second == QDString::npos) {
        return false;
    }
    const size_t secondEnd = line.findFirstOf(kSeparators, second);
    if (secondEnd == QDString::npos) {
        return false;
    }
    const size_t third = line.findFirstNotOf(kSeparators, secondEnd);
    if (third == QDString::npos) {
        return false;
    }
    const size_t thirdEnd = line.findFirstOf(kSeparators, third);
    const size_t thirdLength = thirdEnd == QDString::npos ? QDString::npos : thirdEnd - third;
    if (line.substr(third, thirdLength) != kThirdToken) {
        return false;
    }
    parameters = line.substr(second, secondEnd - second);
    return true;
}

}  // namespace

QDString composeJediRequestLine(const QDQueryString& params) {
    return QDString("JEDI ") + params.encode(kUrlCoding) + " " + kThirdToken;
}

QDResult parseJediRequestLine(QDQueryString& params, const QDString& line) {
    QDString parameters;
    if (!findParameterToken(line, parameters)) {
        return QDResult(QDError::eBadProtocol, kMalformed, QD_LOCATION);
    }
    parseJediParams(params, parameters);
    return QDError::eNoError;
}

QDResult parseJediRequestLine(QDQueryString& params, const char* line) {
    QD_RETURN_IF_ERROR(parseJediRequestLine(params, QDString(QDAsciiText(line))));
    return QDError::eNoError;
}

void parseJediParams(QDQueryString& params, const QDString& text) {
    params.update(text, kUrlCoding);
}

QDResult setJediParam(QDQueryString& params, const char* name, const char* value) {
    params[QDString(name)] = QDString(value);
    return QDError::eNoError;
}

bool getJediParam(const QDQueryString& params, const char* name, QDString& value) {
    if (params.getValue(name, value)._isQDResultError()) {
        value.setEmpty();
        return false;
    }
    return value.isEmpty() == QDStatus::eNo;
}

}  // namespace sockets::jinet
