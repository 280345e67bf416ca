#include "platform/proxyconfig/EnvironmentProxies.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace platform::proxyconfig {

namespace {

constexpr int32_t kHttpDefaultPort = 80;
constexpr int32_t kSocksDefaultPort = 1080;
constexpr char kSchemeEnd[] = "://";
constexpr const char* kSocksSchemes[] = {"socks", "socks4", "socks4a", "socks5", "socks5h"};

// The value of the first of the names that is set and not empty.
std::optional<std::string> firstSet(const EnvironmentLookup& lookup,
                                    std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::optional<std::string> value = lookup(name);
        if (value && !value->empty()) {
            return value;
        }
    }
    return std::nullopt;
}

bool parseScheme(const std::string& scheme, ProxyScheme& out) {
    if (strcasecmp(scheme.c_str(), "http") == 0) {
        out = ProxyScheme::kHttp;
        return true;
    }
    for (const char* socks : kSocksSchemes) {
        if (strcasecmp(scheme.c_str(), socks) == 0) {
            out = ProxyScheme::kSocks;
            return true;
        }
    }
    return false;
}

// Digits only, within int32_t.
bool parsePort(const std::string& text, int32_t& out) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            return false;
        }
    }
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

bool parseProxyAddress(const std::string& text, ProxyScheme& scheme, ProxyServer& out) {
    ProxyScheme kind = ProxyScheme::kHttp;
    size_t start = 0;
    const size_t schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd != std::string::npos) {
        if (!parseScheme(text.substr(0, schemeEnd), kind)) {
            return false;
        }
        start = schemeEnd + sizeof(kSchemeEnd) - 1;
    }
    // The authority ends at the path. User information in it is not understood, as in every other
    // proxy address the library reads: such a value names no proxy rather than one used without
    // the credentials it was given with.
    const size_t authorityEnd = text.find_first_of("/?#", start);
    const std::string authority =
        text.substr(start, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - start);
    if (authority.find('@') != std::string::npos) {
        return false;
    }
    std::string host;
    std::string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            return false;
        }
        host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return false;
            }
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
    }
    int32_t port = kind == ProxyScheme::kSocks ? kSocksDefaultPort : kHttpDefaultPort;
    if (host.empty() || (hasPort && !portText.empty() && !parsePort(portText, port))) {
        return false;
    }
    scheme = kind;
    out.host = host;
    out.port = port;
    out.enabled = true;
    return true;
}

bool applyEnvironmentProxies(const EnvironmentLookup& lookup, ProxySettings& settings) {
    const std::optional<std::string> http = firstSet(lookup, {"http_proxy"});
    const std::optional<std::string> https = firstSet(lookup, {"https_proxy", "HTTPS_PROXY"});
    const std::optional<std::string> all = firstSet(lookup, {"all_proxy", "ALL_PROXY"});
    ProxyScheme scheme = ProxyScheme::kHttp;
    ProxyServer server;
    bool httpSet = false;
    bool httpsSet = false;
    if (http && parseProxyAddress(*http, scheme, server) && scheme == ProxyScheme::kHttp) {
        settings.http = server;
        httpSet = true;
    }
    if (https && parseProxyAddress(*https, scheme, server) && scheme == ProxyScheme::kHttp) {
        settings.https = server;
        httpsSet = true;
    }
    if (all && parseProxyAddress(*all, scheme, server)) {
        if (scheme == ProxyScheme::kSocks) {
            settings.socks = server;
        } else {
            if (!httpSet) {
                settings.http = server;
            }
            if (!httpsSet) {
                settings.https = server;
            }
        }
    }
    return http || https || all;
}

}  // namespace platform::proxyconfig
