// One snapshot of the machine's proxy settings: the HTTP, HTTPS and SOCKS proxies and the proxy
// auto-configuration address, each present only where a source names it. The machine's settings are
// the desktop's proxy settings (GSettings, when the layer is built with GIO), overridden entry by entry
// by the proxy variables of the environment (EnvironmentProxies.h). Only read; nothing is cached, so
// each read sees the current settings. Safe on any thread; replacing the reader is meant for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::proxyconfig {

struct ProxyServer {
    std::string host;  // as the source gives it: a name or an address text, possibly empty
    int32_t port = 0;  // as the source gives it; not checked for range
    bool enabled = false;
};

struct AutoConfigUrl {
    std::string url;  // possibly empty
    bool enabled = false;
};

struct ProxySettings {
    std::optional<ProxyServer> http;
    std::optional<ProxyServer> https;
    std::optional<ProxyServer> socks;
    std::optional<AutoConfigUrl> pac;
    // The proxy variables of the environment whose address came with user information, which was left
    // out (EnvironmentProxies.h); their names only, never the information.
    std::vector<std::string> userInfoLeftOut;
};

// The snapshot into out (emptied first). False when no source answered: neither the desktop's proxy
// settings are installed nor is any proxy variable set.
bool readProxySettings(ProxySettings& out);

// A reader of the snapshot, with readProxySettings' contract.
using ProxySettingsReader = std::function<bool(ProxySettings& out)>;

// Replaces the machine's settings for its lifetime and puts the previous reader back at its end. For
// tests, set while no other thread reads the settings.
class ScopedProxySettingsReader {
public:
    explicit ScopedProxySettingsReader(ProxySettingsReader reader);
    ~ScopedProxySettingsReader();
    ScopedProxySettingsReader(const ScopedProxySettingsReader&) = delete;
    ScopedProxySettingsReader& operator=(const ScopedProxySettingsReader&) = delete;

private:
    ProxySettingsReader previous_;  // empty: the machine's settings
};

}  // namespace platform::proxyconfig
