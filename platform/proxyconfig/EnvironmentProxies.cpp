#include "platform/proxyconfig/EnvironmentProxies.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace platform::proxyconfig {

namespace {

constexpr int32_t kHttpDefaultPort = 80;
constexpr int32_t kSocksDefaultPort = 1080;
constexpr char kSchemeEnd[] = "://";
constexpr const char* kSocksSchemes[] = {"socks", "socks4", "socks4a", "socks5", "socks5h"};

// A variable's value, wiped before it is released: its user information may hold a password.
struct VariableValue {
    VariableValue() = default;
    VariableValue(const VariableValue&) = delete;
    VariableValue& operator=(const VariableValue&) = delete;
    ~VariableValue() {
        if (!text.empty()) {
            ::explicit_bzero(text.data(), text.size());
        }
    }

    const char* name = nullptr;  // null: none of the names is set
    std::string text;
};

// The first of the names that is set and not empty into value.
void firstSet(const EnvironmentLookup& lookup, std::initializer_list<const char*> names,
              VariableValue& value) {
    for (const char* name : names) {
        std::optional<std::string> found = lookup(name);
        if (found && !found->empty()) {
            value.name = name;
            value.text.swap(*found);
            // A short value lived inside the string object itself, where the swap may leave its bytes.
            found->resize(found->capacity());
            ::explicit_bzero(found->data(), found->size());
            return;
        }
    }
}

// Whether the size bytes at scheme spell word in any letter case.
bool isScheme(const char* scheme, size_t size, const char* word) {
    return size == std::strlen(word) && strncasecmp(scheme, word, size) == 0;
}

// The scheme is compared in place: a value without one may hold user information before its "://".
bool parseScheme(const char* scheme, size_t size, ProxyScheme& out) {
    if (isScheme(scheme, size, "http")) {
        out = ProxyScheme::kHttp;
        return true;
    }
    for (const char* socks : kSocksSchemes) {
        if (isScheme(scheme, size, socks)) {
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
        // Made in place: a moved-from short string would keep its bytes.
        return std::optional<std::string>(std::in_place, value);
    };
}

bool parseProxyAddress(const std::string& text, ProxyScheme& scheme, ProxyServer& out,
                       bool& userInfoLeftOut) {
    ProxyScheme kind = ProxyScheme::kHttp;
    size_t start = 0;
    const size_t schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd != std::string::npos) {
        if (!parseScheme(text.data(), schemeEnd, kind)) {
            return false;
        }
        start = schemeEnd + sizeof(kSchemeEnd) - 1;
    }
    // The host follows the last "@" of the value, so that no part of user information is ever taken for
    // the host, also where a password holds an "@", "/", "?" or "#" of its own unencoded (a proxy
    // address has no use for a path that could hold an "@"); the authority ends at the path behind it.
    // Only the text from the host on is copied.
    const size_t at = text.rfind('@');
    const bool userInfo = at != std::string::npos && at >= start;
    if (userInfo) {
        start = at + 1;
    }
    const size_t authorityEnd = std::min(text.find_first_of("/?#", start), text.size());
    const std::string authority = text.substr(start, authorityEnd - start);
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
        // A bracket outside an IPv6 literal is no host's.
        if (authority.find_first_of("[]") != std::string::npos) {
            return false;
        }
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
    userInfoLeftOut = userInfo;
    out.host = host;
    out.port = port;
    out.enabled = true;
    return true;
}

bool applyEnvironmentProxies(const EnvironmentLookup& lookup, ProxySettings& settings) {
    VariableValue http;
    VariableValue https;
    VariableValue all;
    firstSet(lookup, {"http_proxy"}, http);
    firstSet(lookup, {"https_proxy", "HTTPS_PROXY"}, https);
    firstSet(lookup, {"all_proxy", "ALL_PROXY"}, all);
    // The address of value when it parses, its variable's name noted when user information was left out.
    const auto parse = [&settings](const VariableValue& value, ProxyScheme& scheme, ProxyServer& server) {
        bool userInfo = false;
        if (value.name == nullptr || !parseProxyAddress(value.text, scheme, server, userInfo)) {
            return false;
        }
        if (userInfo) {
            settings.userInfoLeftOut.emplace_back(value.name);
        }
        return true;
    };
    ProxyScheme scheme = ProxyScheme::kHttp;
    ProxyServer server;
    bool httpSet = false;
    bool httpsSet = false;
    if (parse(http, scheme, server) && scheme == ProxyScheme::kHttp) {
        settings.http = server;
        httpSet = true;
    }
    if (parse(https, scheme, server) && scheme == ProxyScheme::kHttp) {
        settings.https = server;
        httpsSet = true;
    }
    if (parse(all, scheme, server)) {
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
    return http.name != nullptr || https.name != nullptr || all.name != nullptr;
}

}  // namespace platform::proxyconfig
