/*
 * Reads the platform's proxy configuration once into an optional snapshot and answers per-protocol
 * questions from it. The three proxy getters share getProxy, which checks the port range, refuses
 * hosts with user information and strips blanks and brackets before any output is written. Until a
 * load succeeds, every getter returns false or an empty list.
 */
#include "sockets/jinet/sniff/JSystemProxySettings.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JProxyUserInfo.h"

namespace sockets::jinet {

namespace {

constexpr int32_t kSettingsMaxPort = 65535;

}  // namespace

bool JSystemProxySettings::load() {
    // Cleared first so that a failed read leaves no earlier snapshot behind for the getters to
    // answer from.
    settings_.reset();
    // Read into a local so that settings_ only ever takes a complete result.
    platform::proxyconfig::ProxySettings settings;
    if (!platform::proxyconfig::readProxySettings(settings)) {
        return false;
    }
    settings_ = settings;
    return true;
}

bool JSystemProxySettings::getHttpProxy(QDString& host, uint16_t& port, bool& enabled) const {
    // The check on settings_ short-circuits before getProxy dereferences it.
    return settings_ && getProxy(settings_->http, "http", host, port, enabled);
}

bool JSystemProxySettings::getHttpsProxy(QDString& host, uint16_t& port, bool& enabled) const {
    return settings_ && getProxy(settings_->https, "https", host, port, enabled);
}

bool JSystemProxySettings::getSocksProxy(QDString& host, uint16_t& port, bool& enabled) const {
    return settings_ && getProxy(settings_->socks, "socks", host, port, enabled);
}

bool JSystemProxySettings::getPacUrl(QDString& url, bool& enabled) const {
    // An empty address counts as absent, just as a missing PAC entry does.
    if (!settings_ || !settings_->pac || settings_->pac->url.empty()) {
        return false;
    }
    url = QDString(settings_->pac->url);
    enabled = settings_->pac->enabled;
    return true;
}

std::vector<std::string> JSystemProxySettings::getUserInfoLeftOut() const {
    return settings_ ? settings_->userInfoLeftOut : std::vector<std::string>();
}

bool JSystemProxySettings::getProxy(const std::optional<platform::proxyconfig::ProxyServer>& entry,
                                    const char* protocol, QDString& host, uint16_t& port,
                                    bool& enabled) const {
    // The range is checked before the narrowing cast below, so a port of 0 or 70000 is refused and
    // never wraps.
    if (!entry || entry->port < 1 || entry->port > kSettingsMaxPort) {
        return false;
    }
    QDString text(entry->host);
    if (jhttp::JProxyUserInfo::isIn(text)) {
        QDLogger::log(
            QDLogLevel::eInfo, nullptr, nullptr,
            "JSystemProxySettings: the %s proxy is skipped: its host holds user information (\"@\")",
            protocol);
        return false;
    }
    // For example, a host of " [fe80::1] " becomes "fe80::1", while a host made only of blanks and
    // brackets ends up empty and is refused.
    if (text._trim(" \n\r\t[", 1)._isQDResultError() || text._trim(" \n\r\t]", 2)._isQDResultError() ||
        text.isEmpty() == QDStatus::eYes) {
        return false;
    }
    host = text;
    port = static_cast<uint16_t>(entry->port);
    enabled = entry->enabled;
    return true;
}

}  // namespace sockets::jinet
