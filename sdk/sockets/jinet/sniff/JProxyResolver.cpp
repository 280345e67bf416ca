/*
 * Filters incoming proxy reports and keeps one holder per distinct proxy. A refused host is told
 * unresolved at once, and a known proxy merges the report into its holder. A new proxy gets a
 * holder whose look-up is queued on the director. dropUnresolved trims holders between runs.
 */
#include "sockets/jinet/sniff/JProxyResolver.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

constexpr size_t kMaxNameLength = 253;

// The cast keeps bytes above 0x7f from reaching std::isalnum as negative values.
bool isNameByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
}

// The proxy's text with bytes outside printable ASCII as "\xNN": a refused host comes from outside
// and must not break or forge lines of the log.
std::string printableText(const JProxyHostPort& proxy) {
    std::string text;
    for (const char c : std::string(proxy.toString().c_str())) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            // Five bytes hold the four characters of "\xNN" plus the terminating null; a newline
            // becomes \x0a.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace

bool JProxyResolver::CaseBlindLess::operator()(const JProxyHostPort& left,
                                               const JProxyHostPort& right) const {
    // Kind is compared first, so the same host and port under two kinds are two proxies.
    // strcasecmp then makes "proxy.example" and "PROXY.example" equal, and the map keeps the first
    // spelling it saw.
    if (left.kind != right.kind) {
        return static_cast<int32_t>(left.kind) < static_cast<int32_t>(right.kind);
    }
    const int hosts = strcasecmp(left.host.c_str(), right.host.c_str());
    if (hosts != 0) {
        return hosts < 0;
    }
    return left.port < right.port;
}

bool JProxyResolver::isAcceptableHost(const QDString& host) {
    // Address literals are checked before the name rules, because an IPv6 literal such as ::1
    // contains ':', which no name may.
    if (jscheduler::JDnsUtil::isIpAddress(host).getCode() == QDStatus::eYes) {
        return true;
    }
    const uint64_t length = host.getNumBytes();
    // Empty and over-long hosts are refused: 253 bytes passes and 254 fails.
    if (length == 0 || length > kMaxNameLength) {
        return false;
    }
    const char* text = host.c_str();
    for (uint64_t i = 0; i < length; ++i) {
        if (!isNameByte(text[i])) {
            return false;
        }
    }
    return true;
}

void JProxyResolver::addProxy(const JProxyHostPort& proxy, const JSpecRank& rank,
                              const JDetectionFlags& flags) {
    if (!isAcceptableHost(proxy.host)) {
        QDLogger::log(QDLogLevel::eDebug, __PRETTY_FUNCTION__, nullptr,
                      "proxy host is not a name or an address: %s", printableText(proxy).c_str());
        // No holder is made, so a refused host is refused and reported again each time it comes.
        if (collector_ != nullptr) {
            collector_->proxyUnresolved(proxy);
        }
        return;
    }
    const auto found = holders_.find(proxy);
    if (found != holders_.end()) {
        found->second->addReport(rank, flags);
        return;
    }
    const auto holder = std::make_shared<JProxyResolveHolder>(collector_, proxy, rank, flags);
    // The holder is stored before its look-up is queued, so a report that arrives during the
    // look-up finds the holder and merges into it.
    holders_.emplace(proxy, holder);
    holder->startResolve(director_);
}

void JProxyResolver::dropUnresolved() {
    for (auto it = holders_.begin(); it != holders_.end();) {
        // erase returns the following iterator, which keeps the walk valid after each removal.
        it = it->second->isResolved() ? std::next(it) : holders_.erase(it);
    }
}

}  // namespace sockets::jinet
