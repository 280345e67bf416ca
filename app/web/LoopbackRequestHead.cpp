#include "app/web/LoopbackRequestHead.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace app::web {

namespace {

using Outcome = LoopbackRequestHead::Outcome;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// A token character of HTTP (method and header names).
bool isTokenChar(unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

// Visible ASCII only: a target with blanks, controls or bytes above 127 is not one a browser sends.
bool isTarget(std::string_view text) {
    return !text.empty() && text.front() == '/' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

// A header value may hold blanks and tabs but no other control character.
bool isFieldValue(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\t' || (static_cast<unsigned char>(c) >= ' ' && c != 127);
    });
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "METHOD SP target SP HTTP/1.x"
bool parseRequestLine(std::string_view line, LoopbackRequestHead& head) {
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        return false;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!isToken(method) || !isTarget(target) || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return false;
    }
    head.method = method;
    head.target = target;
    return true;
}

// The Host header's value among the header lines; none when a line is malformed or Host is absent or twice.
std::optional<std::string_view> findHost(std::string_view fields) {
    std::optional<std::string_view> host;
    while (!fields.empty()) {
        const size_t end = fields.find(kLineEnd);
        const std::string_view line = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + kLineEnd.size());
        const size_t colon = line.find(':');
        // A line folded onto the one before (leading blank) is obsolete and refused like any other damage.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
            return std::nullopt;
        }
        const std::string_view value = trimBlanks(line.substr(colon + 1));
        if (!isFieldValue(value)) {
            return std::nullopt;
        }
        if (equalsIgnoringCase(line.substr(0, colon), "Host")) {
            if (host) {
                return std::nullopt;
            }
            host = value;
        }
    }
    return host;
}

}  // namespace

LoopbackRequestHead::Outcome LoopbackRequestHead::parse(std::string_view bytes, LoopbackRequestHead& head) {
    const std::string_view window = bytes.substr(0, kMaxBytes);
    const size_t end = window.find(kHeadEnd);
    if (end == std::string_view::npos) {
        return bytes.size() >= kMaxBytes ? Outcome::kTooLarge : Outcome::kIncomplete;
    }
    const std::string_view text = window.substr(0, end);
    const size_t lineEnd = text.find(kLineEnd);
    LoopbackRequestHead parsed;
    if (!parseRequestLine(text.substr(0, lineEnd), parsed)) {
        return Outcome::kMalformed;
    }
    const std::optional<std::string_view> host = findHost(
        lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + kLineEnd.size()));
    if (!host) {
        return Outcome::kMalformed;
    }
    parsed.host = *host;
    head = std::move(parsed);
    return Outcome::kComplete;
}

}  // namespace app::web
