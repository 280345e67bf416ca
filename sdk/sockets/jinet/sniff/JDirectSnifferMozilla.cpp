#include "sockets/jinet/sniff/JDirectSnifferMozilla.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JProxyUserInfo.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/sniff/JMozillaSniffing.h"

namespace sockets::jinet {

namespace {

constexpr size_t kMaxKeySize = 64;     // bytes of a formatted key
constexpr int32_t kSocksPenalty = -5;  // levels

}  // namespace

void JDirectSnifferMozilla::sniffBrowser(JSettingsMozillaBase& settings, const char* name,
                                         uint32_t sourceFlag) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: enter", name);
    if (!settings.ensureLoaded()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: %s settings are not available", name,
                      settings.getName());
        return;
    }
    sniffSettings(settings, name, sourceFlag);
}

void JDirectSnifferMozilla::sniffSettings(const JSettingsMozillaBase& settings, const char* name,
                                          uint32_t sourceFlag) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: searching settings for proxy...", name);
    const JSpecRank rank = makeMozillaRank(settings, kMozillaManualProxy);
    const JDetectionFlags flags(sourceFlag, 0);
    JProxyHostPort proxy;
    for (const char* protocol : {"http", "ssl"}) {
        if (readProxy(settings, name, protocol, eProxyHttp, proxy)) {
            getResolver()->addProxy(proxy, rank, flags);
            JCdaStats::process().addProxySource(sourceFlag);
        }
    }
    if (readProxy(settings, name, "socks", eProxySocks, proxy)) {
        JSpecRank socksRank = rank;
        socksRank.addToLevel(kSocksPenalty);
        getResolver()->addProxy(proxy, socksRank, flags);
        JCdaStats::process().addSocksProxySource(sourceFlag);
    }
}

bool JDirectSnifferMozilla::readProxy(const JSettingsMozillaBase& settings, const char* name,
                                      const char* protocol, uint32_t kind, JProxyHostPort& proxy) const {
    QDString hostKey;
    QDString portKey;
    if (hostKey.format(kMaxKeySize, "network.proxy.%s\"", protocol)._isQDResultError() ||
        portKey.format(kMaxKeySize, "network.proxy.%s_port\"", protocol)._isQDResultError()) {
        return false;
    }
    QDString host;
    QDString portText;
    if (!settings.getValue(hostKey.c_str(), host)) {
        host.clear();
    }
    if (!settings.getValue(portKey.c_str(), portText)) {
        return false;
    }
    int32_t port = 0;
    if (portText.toInt32(port, 10)._isQDResultError()) {
        port = 0;
    }
    const uint16_t port16 = static_cast<uint16_t>(port);
    if (jhttp::JProxyUserInfo::isIn(host)) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "%s: PROXY(%s) skipped: its host holds user information (\"@\")", name, protocol);
        return false;
    }
    if (host._trim(" \n\r\t[", 1)._isQDResultError() || host._trim(" \n\r\t]", 2)._isQDResultError() ||
        port16 == 0 || host.isEmpty() == QDStatus::eYes) {
        return false;
    }
    proxy = JProxyHostPort(kind, host, port16);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: PROXY(%s): %s", name, protocol,
                  proxy.toString().c_str());
    return true;
}

}  // namespace sockets::jinet
