#include "sockets/jhttp/JHttpUtil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jhttp {

namespace {

// Receive-block growth: grow once no more than this many bytes are free.
constexpr uint64_t kGrowThreshold = 2048;
// Smallest block after the first growth, in bytes.
constexpr uint64_t kMinBlockSize = 4096;
// Largest single growth step, in bytes.
constexpr uint64_t kMaxGrowStep = 65536;
// Largest block, in bytes: a body without a known length never takes more.
constexpr uint64_t kMaxBlockSize = 1048576;

// RFC 9110 section 5.6.2 token characters.
bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isLinearWhiteSpace(char c) {
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a media type (RFC 9110 section 8.3.1: type "/" subtype, then parameters, each after a ';'
// with optional white space around it, its value a token or a quoted string) and says whether it is
// JSON in UTF-8: "application/json" without regard to case, a charset parameter that names utf-8
// when one is present. Other parameters are allowed and skipped.
class JsonMediaTypeReader {
public:
    explicit JsonMediaTypeReader(std::string_view text) : _text(text) {}

    bool isJson() {
        skipWhiteSpace();
        const std::string_view type = token();
        if (!consume('/')) {
            return false;
        }
        const std::string_view subtype = token();
        if (!equalsIgnoringCase(type, "application") || !equalsIgnoringCase(subtype, "json")) {
            return false;
        }
        skipWhiteSpace();
        while (consume(';')) {
            skipWhiteSpace();
            if (atEnd() || peek() == ';') {
                continue;  // an empty parameter is allowed
            }
            const std::string_view name = token();
            std::string value;
            if (name.empty() || !consume('=') || !parameterValue(value)) {
                return false;
            }
            if (equalsIgnoringCase(name, "charset") && !equalsIgnoringCase(value, "utf-8")) {
                return false;
            }
            skipWhiteSpace();
        }
        return atEnd();
    }

private:
    bool atEnd() const { return _position == _text.size(); }
    char peek() const { return _text[_position]; }

    bool consume(char c) {
        if (atEnd() || peek() != c) {
            return false;
        }
        ++_position;
        return true;
    }

    void skipWhiteSpace() {
        while (!atEnd() && isLinearWhiteSpace(peek())) {
            ++_position;
        }
    }

    std::string_view token() {
        const size_t start = _position;
        while (!atEnd() && isTokenChar(peek())) {
            ++_position;
        }
        return _text.substr(start, _position - start);
    }

    // A token, or a quoted string with its quoted pairs undone (RFC 9110 section 5.6.4).
    bool parameterValue(std::string& value) {
        if (!consume('"')) {
            value = std::string(token());
            return !value.empty();
        }
        while (!atEnd()) {
            char c = peek();
            ++_position;
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (atEnd()) {
                    return false;
                }
                c = peek();
                ++_position;
            }
            value.push_back(c);
        }
        return false;
    }

    std::string_view _text;
    size_t _position = 0;  // index into _text of the next character to read
};

}  // namespace

QDResult JHttpUtil::getContentLength(const JHttpHeaderList& headers, uint64_t& length) {
    return JHttpHeaderInterpreter(headers).getContentLength(length);
}

QDResult JHttpUtil::checkJsonContentType(const JHttpHeaderList& headers) {
    QDString type;
    if (!JHttpHeaderInterpreter(headers).getHeader("Content-Type", type)) {
        return QDResult(QDError::eNotFound, "Missing Content-Type in the response", QD_LOCATION);
    }
    if (JsonMediaTypeReader(std::string_view(type.c_str(), type.getLength())).isJson()) {
        return QDError::eNoError;
    }
    return QDResult(QDError::eNotFound, "Unexpected Content-Type in the response", QD_LOCATION);
}

QDResult JHttpUtil::writeString(const QDString& text, QDMemWriter& writer) {
    const QDResultCode code = writer.writeBytes(text.c_str(), text.getLength());
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

QDResult JHttpUtil::growBuffer(QDMemBlock& block, uint64_t used) {
    const uint64_t size = block.getSize();
    if (size > used + kGrowThreshold) {
        return QDError::eNoError;
    }
    uint64_t step = size;
    if (size + step < kMinBlockSize) {
        step = kMinBlockSize - size;
    }
    step = std::min(step, kMaxGrowStep);
    if (size + step > kMaxBlockSize) {
        step = size < kMaxBlockSize ? kMaxBlockSize - size : 0;
    }
    if (step == 0) {
        return QDError::eNoError;
    }
    const QDResultCode code = block.setSize(size + step);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

void JHttpUtil::trimBlanks(const char*& begin, const char*& end) {
    while (begin < end && isBlank(*begin)) {
        ++begin;
    }
    while (end > begin && isBlank(end[-1])) {
        --end;
    }
}

void JHttpUtil::closeConnection(jscheduler::ISocketConnectManager* manager, jscheduler::JSocket& connection) {
    connection.close();
    if (manager != nullptr) {
        manager->closeSocket();
    }
}

}  // namespace sockets::jhttp
