#include "app/outlook/JoinLinkMarker.h"

namespace app::outlook {

namespace {

constexpr char kJoinPath[] = "/join/";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool matchesIgnoringCase(const std::string& text, size_t at, const std::string& marker) {
    for (size_t i = 0; i < marker.size(); ++i) {
        if (lower(text[at + i]) != lower(marker[i])) {
            return false;
        }
    }
    return true;
}

// The host without its first label, unless it has only one (an IPv6 address in brackets counts as one).
std::string webDomain(const std::string& webHost) {
    const size_t dot = webHost.find('.');
    if (dot == std::string::npos || webHost[0] == '[') {
        return webHost;
    }
    return webHost.substr(dot + 1);
}

}  // namespace

JoinLinkMarker::JoinLinkMarker(const std::string& webHost) : marker_(webDomain(webHost) + kJoinPath) {}

bool JoinLinkMarker::isIn(const std::string& text) const {
    return text.find(marker_) != std::string::npos;
}

std::optional<std::string> JoinLinkMarker::meetingIdIn(const std::string& text) const {
    for (size_t at = 0; at + marker_.size() <= text.size(); ++at) {
        if (!matchesIgnoringCase(text, at, marker_)) {
            continue;
        }
        size_t end = at + marker_.size();
        while (end < text.size() && isDigit(text[end])) {
            ++end;
        }
        if (end > at + marker_.size()) {
            return text.substr(at + marker_.size(), end - at - marker_.size());
        }
    }
    return std::nullopt;
}

}  // namespace app::outlook
