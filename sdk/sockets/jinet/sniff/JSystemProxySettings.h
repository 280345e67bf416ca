// The machine's proxy settings as the system-settings sniffers read them: one snapshot, taken by load
// and kept until the next load or the end of the object, with the checks each entry must pass. A
// local object of one sniff, used on its thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxyconfig/ProxySettings.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JSystemProxySettings {
public:
    // Takes a new snapshot in place of the one held; true when the machine has proxy settings.
    bool load();

    // The entry's proxy: true only when it is present, its host holds no "@" (user information,
    // never understood; such an entry is logged as skipped, without its host) and is not empty once "
    // \n\r\t[" are removed from its start and " \n\r\t]" from its end (the brackets of an IPv6 literal), and
    // its port lies in 1-65535. The outputs change only when the answer is true.
    bool getHttpProxy(QDString& host, uint16_t& port, bool& enabled) const;
    bool getHttpsProxy(QDString& host, uint16_t& port, bool& enabled) const;
    bool getSocksProxy(QDString& host, uint16_t& port, bool& enabled) const;
    // The auto-configuration address: true when it is present and not empty; the outputs change only
    // then.
    bool getPacUrl(QDString& url, bool& enabled) const;
    // The names of the proxy variables of the environment whose user information was left out while
    // their proxies were kept; empty before a load.
    std::vector<std::string> getUserInfoLeftOut() const;

private:
    bool getProxy(const std::optional<platform::proxyconfig::ProxyServer>& entry, const char* protocol,
                  QDString& host, uint16_t& port, bool& enabled) const;

    std::optional<platform::proxyconfig::ProxySettings> settings_;  // empty until a load succeeds
};

}  // namespace sockets::jinet
