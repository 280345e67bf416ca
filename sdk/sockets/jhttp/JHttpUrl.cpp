#include "sockets/jhttp/JHttpUrl.h"

namespace sockets::jhttp {

namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;
// The highest port a URL may name.
constexpr int64_t kMaxPort = 65534;

}  // namespace

QDString JHttpUrl::toString() const {
    if (!valid) {
        return QDString();
    }
    return scheme + "://" + getHostPort() + getResource();
}

QDString JHttpUrl::getHostPort() const {
    if (!valid) {
        return QDString();
    }
    // A host with a colon can only be an IPv6 address, which needs brackets to keep it apart from
    // the port.
    const QDString hostText = host.contains(":") == QDStatus::eYes ? "[" + host + "]" : host;
    if ((scheme == "http" && port == kHttpPort) || (scheme == "https" && port == kHttpsPort)) {
        return hostText;
    }
    return hostText + ":" + QDString(static_cast<uint32_t>(port), 10u);
}

QDString JHttpUrl::getResource() const {
    if (!valid) {
        return QDString();
    }
    const size_t start = path.findFirstNotOf("/");
    const QDString trimmed = start == QDString::npos ? path : path.substr(start, QDString::npos);
    if (fragment.getLength() == 0) {
        return "/" + trimmed;
    }
    return "/" + trimmed + "#" + fragment;
}

bool JHttpUrl::readPort(const QDString& text, uint16_t& portNumber) {
    // Read wide, so that a huge number is refused instead of wrapping into a small port.
    int64_t number = 0;
    if (text.toInt64(number, 10)._isQDResultError() || number < 1 || number > kMaxPort) {
        return false;
    }
    portNumber = static_cast<uint16_t>(number);
    return true;
}

}  // namespace sockets::jhttp
