#include "sockets/jhttp/JHttpResponseParser.h"

#include <cstdint>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

namespace {

// A line that starts with one of these continues the field before it.
bool isWhiteSpace(char c) {
    return c != 0 && std::strchr(" \t\r\n\v\f", c) != nullptr;
}

const char* skipBlanks(const char* text) {
    while (*text == ' ') {
        ++text;
    }
    return text;
}

const char* tokenEnd(const char* text) {
    while (*text != 0 && *text != ' ') {
        ++text;
    }
    return text;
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

}  // namespace

bool JHttpResponseParser::parseStatusLine(const char* line) {
    const char* version = skipBlanks(line);
    const char* versionEnd = tokenEnd(version);
    const char* status = skipBlanks(versionEnd);
    const char* statusEnd = tokenEnd(status);
    if (versionEnd == version || statusEnd == status) {
        return false;
    }
    QDString versionText;
    QDString statusText;
    QDString reason;
    int32_t code = 0;
    if (versionText.assign(version, static_cast<size_t>(versionEnd - version))._isQDResultError() ||
        statusText.assign(status, static_cast<size_t>(statusEnd - status))._isQDResultError() ||
        statusText.toInt32(code, 10)._isQDResultError() ||
        reason.assign(*statusEnd == 0 ? statusEnd : statusEnd + 1)._isQDResultError()) {
        return false;
    }
    response_->setStatusLine(static_cast<uint32_t>(code), versionText, reason);
    return true;
}

QDResult JHttpResponseParser::parseHeaderLine(const char* line) {
    if (*line == 0) {
        flush();
        return QDError::eEnd;
    }
    if (isWhiteSpace(*line)) {
        if (pendingName_.getLength() == 0) {
            return QDResult(QDError::eBadFormat, "Continuation line without a header field", QD_LOCATION);
        }
        QD_RETURN_IF_ERROR(appendGrowing(pendingValue_, "\r\n", 2));
        QD_RETURN_IF_ERROR(appendGrowing(pendingValue_, line, std::strlen(line)));
        return QDError::eNoError;
    }
    flush();
    const char* name = line;
    while (*name == ':') {
        ++name;
    }
    if (*name == 0) {
        return QDResult(QDError::eBadFormat, "Header line without a name", QD_LOCATION);
    }
    const char* nameEnd = std::strchr(name, ':');
    const char* value = "";
    if (nameEnd == nullptr) {
        nameEnd = name + std::strlen(name);
    } else {
        value = nameEnd + 1;
        while (*value == ' ' || *value == '\t') {
            ++value;
        }
    }
    QD_RETURN_IF_ERROR(pendingName_.assign(name, static_cast<size_t>(nameEnd - name)));
    QD_RETURN_IF_ERROR(pendingValue_.assign(value));
    return QDError::eNoError;
}

void JHttpResponseParser::flush() {
    if (pendingName_.getLength() != 0) {
        response_->addHeader(pendingName_.c_str(), pendingValue_.c_str());
    }
    pendingName_.setEmpty();
    pendingValue_.setEmpty();
}

}  // namespace sockets::jhttp
