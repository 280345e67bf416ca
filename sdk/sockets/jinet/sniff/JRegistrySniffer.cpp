/*
 * Turns the proxy lists that a discovery run saved in the settings store into proxies for the
 * run's resolver. handleSniff picks the current or the old ConnectionInfo entry and hands its HTTP
 * and SOCKS lists to parseProxyList. parseProxyList splits each list on ";" and reports every
 * well-formed item through getResolver()->addProxy.
 */
#include "sockets/jinet/sniff/JRegistrySniffer.h"

#include <memory>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jhttp/JProxyUserInfo.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

constexpr uint32_t kSavedLevel = 80;
constexpr int32_t kRegistryMaxPort = 65535;
constexpr char kRegistryBlanks[] = " \n\r\t";

// The decimal number at the start of text; 0 without one.
int64_t readNumber(const QDString& text) {
    int64_t number = 0;
    return text.toInt64(number, 10)._isQDResultError() ? 0 : number;
}

QDString trimmed(QDString text) {
    (void)text.trim(kRegistryBlanks);
    return text;
}

}  // namespace

void JRegistrySniffer::parseProxyList(const QDString& text, uint32_t kind) {
    QDString token;
    size_t position = 0;
    while (!text.getNextToken(token, position, ";")._isQDResultError()) {
        const QDString item = trimmed(token);
        // Saved IPv6 literals stand in brackets, their own colons inside.
        const size_t hostEnd = item.charAt(0) == '[' ? item.find("]") : 0;
        // An unclosed "[" gives npos, so the item is skipped. Otherwise the colon is sought after
        // the "]", so "[::1]:8080" splits at index 5, not at a colon inside the brackets.
        const size_t colon = hostEnd == QDString::npos ? QDString::npos : item.find(":", hostEnd);
        // This is checked before the colon, so "alice:s3cret@nocolon" is logged too. The log names
        // only the kind, never the item.
        if (jhttp::JProxyUserInfo::isIn(item)) {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "JRegistrySniffer: a saved %s proxy is skipped: it holds user information (\"@\")",
                          kind == eProxySocks ? "SOCKS" : "HTTP");
            continue;
        }
        if (colon == QDString::npos) {
            continue;
        }
        QDString host = trimmed(item.substr(0, colon));
        // For "[::1]", hostEnd 4 keeps the 3 characters between the brackets, "::1".
        if (hostEnd != 0) {
            host = host.substr(1, hostEnd - 1);
        }
        const QDString rest = item.substr(colon + 1, QDString::npos);
        const size_t comma = rest.find(",");
        const int64_t port = readNumber(trimmed(rest.substr(0, comma)));
        const int64_t flags =
            comma == QDString::npos ? 0 : readNumber(trimmed(rest.substr(comma + 1, QDString::npos)));
        // The range is checked on the int64 before narrowing. "web:abc" reads 0 and
        // "web:4294967297" exceeds 65535, so both are skipped.
        if (port < 1 || port > kRegistryMaxPort) {
            continue;
        }
        getResolver()->addProxy(
            JProxyHostPort(kind, host, static_cast<uint16_t>(port)), JSpecRank(kSavedLevel),
            JDetectionFlags(JDetectionFlags::eSourceRegistry, static_cast<uint32_t>(flags)));
    }
}

void JRegistrySniffer::handleSniff(jscheduler::IScheduler*) {
    QDLogger::log(QDLogLevel::eDebug, __PRETTY_FUNCTION__, nullptr, "enter");
    const JInetPersistentContext& context = config_->getPersistentContext();
    const std::shared_ptr<QDClearEntry> root = context.openRootEntry();
    // A missing root counts as having no ConnectionInfo, so the old product's entry is tried.
    const bool current = root != nullptr && root->subKeyExists("ConnectionInfo").getCode() == QDStatus::eYes;
    const std::shared_ptr<QDClearEntry> entry =
        current ? context.openConnectionInfoEntry() : context.openOldConnectionInfoEntry();
    if (entry == nullptr) {
        return;
    }
    QDString proxies;
    // ProxyNotes is read only when Proxy is non-empty, so notes alone report nothing. A failed
    // notes read counts as empty, and Proxy is used.
    if (!entry->getString("Proxy", proxies, "")._isQDResultError() && proxies.isEmpty() != QDStatus::eYes) {
        QDString notes;
        if (entry->getString("ProxyNotes", notes, "")._isQDResultError()) {
            notes.clear();
        }
        parseProxyList(notes.isEmpty() != QDStatus::eYes ? notes : proxies, eProxyHttp);
    }
    QDString socks;
    if (!entry->getString("SOCKS", socks, "")._isQDResultError() && socks.isEmpty() != QDStatus::eYes) {
        parseProxyList(socks, eProxySocks);
    }
}

}  // namespace sockets::jinet
