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

// An address rather than a name: an IPv6 address in brackets, or an IPv4 address (digits and dots), with
// or without a port. Its first part is no label: without it the marker would match other addresses.
bool isAddress(const std::string& webHost) {
    const std::string host = webHost.substr(0, webHost.find(':'));
    return webHost[0] == '[' || host.find_first_not_of("0123456789.") == std::string::npos;
}

// The host without its first label, unless it has only one or is an address.
std::string webDomain(const std::string& webHost) {
    const size_t dot = webHost.find('.');
    if (dot == std::string::npos || isAddress(webHost)) {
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
