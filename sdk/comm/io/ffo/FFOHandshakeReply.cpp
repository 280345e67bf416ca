/*
 * Reads the handshake answer line in three steps. nextToken takes the first three tokens separated
 * by blanks or tabs. readParameters splits the middle token into the response, wait and cookie
 * values. parse checks the two literals and maps the response value to a result, reading cookie
 * and wait through toSaturatedInt32. Text after the third token is never read.
 */
#include "comm/io/ffo/FFOHandshakeReply.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::io::ffo {

namespace {

constexpr char kBlanks[] = " \t";

// The next token of text at or after pos, separated by blanks and tabs; empty at the end.
std::string nextToken(const std::string& text, size_t& pos) {
    // Runs of blanks and tabs are skipped. A line with nothing left sets pos to the end and gives
    // an empty token.
    const size_t start = text.find_first_not_of(kBlanks, pos);
    if (start == std::string::npos) {
        pos = text.size();
        return std::string();
    }
    const size_t end = text.find_first_of(kBlanks, start);
    // pos stops on the separator, so the next call starts there. For "  JEDI response=0" the first
    // call gives "JEDI" and leaves pos at 6.
    pos = end == std::string::npos ? text.size() : end;
    return text.substr(start, pos - start);
}

// A value read as strtol reads it in base 10, held within the 32-bit range.
int32_t toSaturatedInt32(const std::string& value) {
    // Where long is 64 bits, "4294967296" gives INT32_MAX. Where strtol itself overflows, it
    // clamps to LONG_MAX or LONG_MIN, and those are clamped again here. Text with no leading
    // digits gives 0.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    if (number > INT32_MAX) {
        return INT32_MAX;
    }
    if (number < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(number);
}

// The three keys that count, each with whether it was present.
struct Parameters {
    bool hasResponse = false;
    std::string response;
    bool hasWait = false;
    std::string wait;
    bool hasCookie = false;
    std::string cookie;
};

Parameters readParameters(const std::string& text) {
    Parameters found;
    size_t pos = 0;
    while (pos < text.size()) {
        // With no further '&', find gives npos and min turns it into the text's end.
        const size_t end = std::min(text.find('&', pos), text.size());
        const std::string pair = text.substr(pos, end - pos);
        // This steps past the '&'. Adjacent '&'s make empty pairs, which the next check skips.
        pos = end + 1;
        if (pair.empty()) {
            continue;
        }
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        // A pair without '=' has an empty value. "response&response=0" still ends with "0",
        // because the later pair overwrites the earlier one.
        const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        if (key == "response") {
            found.hasResponse = true;
            found.response = value;
        } else if (key == "wait") {
            found.hasWait = true;
            found.wait = value;
        } else if (key == "cookie") {
            found.hasCookie = true;
            found.cookie = value;
        }
    }
    return found;
}

}  // namespace

FFOHandshakeReply FFOHandshakeReply::parse(const char* line, size_t length) {
    FFOHandshakeReply reply;
    // The text stops at the first NUL within length bytes, so anything behind a NUL is never read.
    const std::string text(line, strnlen(line, length));
    size_t pos = 0;
    const std::string jedi = nextToken(text, pos);
    const std::string parameterText = nextToken(text, pos);
    const std::string version = nextToken(text, pos);
    const Parameters parameters = readParameters(parameterText);
    // An empty response, whether the key is absent or written "response=", counts as malformed.
    // The cookie is read only after this check, so a malformed line keeps cookie 0.
    if (jedi != "JEDI" || version != "HTTP/1.0" || parameters.response.empty()) {
        reply.result = QDResult(QDError::eBadProtocol, "Malformed JEDI response", QD_LOCATION);
        return reply;
    }
    if (!parameters.cookie.empty()) {
        reply.cookie = toSaturatedInt32(parameters.cookie);
    }
    // The value must match exactly, so "00" or "2" is unrecognized.
    if (parameters.response == "0") {
        reply.result = QDError::eNoError;
    } else if (parameters.response == "1") {
        // wait is read only here. A missing wait reads as 0, which gives busy, and any negative
        // value gives a rejection.
        reply.wait = toSaturatedInt32(parameters.wait);
        reply.result = reply.wait < 0 ? QDResult(QDError::eEnd, "JEDI handshake rejected", QD_LOCATION)
                                      : QDResult(QDError::eBusy, "Server busy", QD_LOCATION);
    } else {
        reply.result = QDResult(QDError::eBadProtocol, "Unrecognized JEDI response", QD_LOCATION);
    }
    return reply;
}

}  // namespace comm::io::ffo
