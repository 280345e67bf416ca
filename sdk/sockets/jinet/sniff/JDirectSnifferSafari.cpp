#include "sockets/jinet/sniff/JDirectSnifferSafari.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

namespace {

constexpr int32_t kSafariDirectDisabledPenalty = -20;  // levels
constexpr int32_t kSafariSocksPenalty = -5;            // levels

}  // namespace

void JDirectSnifferSafari::handleSniff(jscheduler::IScheduler*) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JDirectSnifferSafari: enter");
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s-IOSPROXY;Sniffing for proxies...",
                  __PRETTY_FUNCTION__);
    JSystemProxySettings settings;
    if (!settings.load()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "JDirectSnifferSafari: Safari settings are not available");
        return;
    }
    for (const std::string& variable : settings.getUserInfoLeftOut()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "JDirectSnifferSafari: the proxy variable %s names its proxy with user information, "
                      "which is left out",
                      variable.c_str());
    }
    reportEntry(settings, &JSystemProxySettings::getHttpProxy, "http", eProxyHttp);
    reportEntry(settings, &JSystemProxySettings::getHttpsProxy, "https", eProxyHttp);
    reportEntry(settings, &JSystemProxySettings::getSocksProxy, "socks", eProxySocks);
}

void JDirectSnifferSafari::reportEntry(const JSystemProxySettings& settings, EntryReader getEntry,
                                       const char* protocol, uint32_t kind) {
    QDString host;
    uint16_t port = 0;
    bool enabled = false;
    if (!(settings.*getEntry)(host, port, enabled) || port == 0 || host.isEmpty() == QDStatus::eYes) {
        return;
    }
    const JProxyHostPort proxy(kind, host, port);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JDirectSnifferSafari: PROXY(%s): %s", protocol,
                  proxy.toString().c_str());
    JSpecRank rank(100);
    if (!enabled) {
        rank.addToLevel(kSafariDirectDisabledPenalty);
    }
    if (kind == eProxySocks) {
        rank.addToLevel(kSafariSocksPenalty);
    }
    getResolver()->addProxy(proxy, rank, JDetectionFlags(JDetectionFlags::eSourceSafari, 0));
    if (kind == eProxySocks) {
        JCdaStats::process().addSocksProxySource(JDetectionFlags::eSourceSafari);
    } else {
        JCdaStats::process().addProxySource(JDetectionFlags::eSourceSafari);
    }
}

}  // namespace sockets::jinet
