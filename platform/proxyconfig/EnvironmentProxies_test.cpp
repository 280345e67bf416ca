#include "platform/proxyconfig/EnvironmentProxies.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace platform::proxyconfig {
namespace {

EnvironmentLookup lookupIn(std::map<std::string, std::string> variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

std::string describe(const std::optional<ProxyServer>& server) {
    if (!server) {
        return "-";
    }
    return server->host + ":" + std::to_string(server->port) + (server->enabled ? "" : " off");
}

TEST(EnvironmentProxies, ParsesProxyAddresses) {
    struct Case {
        const char* text;
        bool parsed;
        ProxyScheme scheme;
        const char* host;
        int32_t port;
    };
    const Case cases[] = {
        {"proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128},
        {"http://proxy.example", true, ProxyScheme::kHttp, "proxy.example", 80},
        {"HTTP://proxy.example:8080/", true, ProxyScheme::kHttp, "proxy.example", 8080},
        {"http://proxy.example:/path", true, ProxyScheme::kHttp, "proxy.example", 80},
        {"socks5://10.0.0.1", true, ProxyScheme::kSocks, "10.0.0.1", 1080},
        {"socks4a://gate:1081", true, ProxyScheme::kSocks, "gate", 1081},
        {"socks://[::1]:9050", true, ProxyScheme::kSocks, "::1", 9050},
        {"http://[fe80::1]", true, ProxyScheme::kHttp, "fe80::1", 80},
        {"http://proxy.example:0", true, ProxyScheme::kHttp, "proxy.example", 0},
        {"http://proxy.example:70000", true, ProxyScheme::kHttp, "proxy.example", 70000},
        {"http://proxy.example:99999999999", false, ProxyScheme::kHttp, "", 0},
        {"http://proxy.example:80a", false, ProxyScheme::kHttp, "", 0},
        {"http://proxy.example:-1", false, ProxyScheme::kHttp, "", 0},
        {"https://proxy.example", false, ProxyScheme::kHttp, "", 0},
        {"ftp://proxy.example", false, ProxyScheme::kHttp, "", 0},
        {"http://", false, ProxyScheme::kHttp, "", 0},
        // User information names no proxy, wherever its "@" stands before the path; behind it, it is
        // the path's.
        {"http://user:secret@proxy.example:3128", false, ProxyScheme::kHttp, "", 0},
        {"http://us@er:sec@ret@proxy.example:1", false, ProxyScheme::kHttp, "", 0},
        {"user@proxy.example:3128", false, ProxyScheme::kHttp, "", 0},
        {"http://@proxy.example", false, ProxyScheme::kHttp, "", 0},
        {"http://user@:3128", false, ProxyScheme::kHttp, "", 0},
        {"socks5://u:p@[::1]:1080", false, ProxyScheme::kHttp, "", 0},
        {"http://[u@::1]:8080", false, ProxyScheme::kHttp, "", 0},
        {"http://proxy.example:3128@other", false, ProxyScheme::kHttp, "", 0},
        {"http://proxy.example:3128/@path", true, ProxyScheme::kHttp, "proxy.example", 3128},
        {"http://[::1", false, ProxyScheme::kHttp, "", 0},
        {"http://[::1]x", false, ProxyScheme::kHttp, "", 0},
        {"", false, ProxyScheme::kHttp, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProxyScheme scheme = ProxyScheme::kHttp;
        ProxyServer server{"kept", 7, false};
        ASSERT_EQ(parseProxyAddress(c.text, scheme, server), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(scheme, c.scheme);
            EXPECT_EQ(server.host, c.host);
            EXPECT_EQ(server.port, c.port);
            EXPECT_TRUE(server.enabled);
        } else {
            EXPECT_EQ(server.host, "kept");
        }
    }
}

TEST(EnvironmentProxies, EachVariableFillsItsEntries) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        bool anySet;
        const char* http;
        const char* https;
        const char* socks;
    };
    const Case cases[] = {
        {"nothing set", {}, false, "desk:1 off", "desk:2 off", "desk:3 off"},
        {"empty values count as unset",
         {{"http_proxy", ""}, {"all_proxy", ""}},
         false,
         "desk:1 off",
         "desk:2 off",
         "desk:3 off"},
        {"http_proxy in lower case only",
         {{"HTTP_PROXY", "evil:1"}},
         false,
         "desk:1 off",
         "desk:2 off",
         "desk:3 off"},
        {"http_proxy", {{"http_proxy", "http://p:3128"}}, true, "p:3128", "desk:2 off", "desk:3 off"},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "s:443"}}, true, "desk:1 off", "s:443", "desk:3 off"},
        {"https_proxy before HTTPS_PROXY",
         {{"https_proxy", "a:1"}, {"HTTPS_PROXY", "b:2"}},
         true,
         "desk:1 off",
         "a:1",
         "desk:3 off"},
        {"ALL_PROXY socks", {{"ALL_PROXY", "socks5://g"}}, true, "desk:1 off", "desk:2 off", "g:1080"},
        {"all_proxy http fills both", {{"all_proxy", "http://a:8"}}, true, "a:8", "a:8", "desk:3 off"},
        {"all_proxy http after the specific ones",
         {{"all_proxy", "a:8"}, {"http_proxy", "h:9"}},
         true,
         "h:9",
         "a:8",
         "desk:3 off"},
        {"a socks address in http_proxy is not taken",
         {{"http_proxy", "socks5://g"}},
         true,
         "desk:1 off",
         "desk:2 off",
         "desk:3 off"},
        {"a value that does not parse leaves the entry",
         {{"http_proxy", "http://p:x"}},
         true,
         "desk:1 off",
         "desk:2 off",
         "desk:3 off"},
        {"values with user information leave their entries",
         {{"http_proxy", "http://u:secret@p:3128"},
          {"https_proxy", "u@s:443"},
          {"all_proxy", "socks5://u:p@g"}},
         true,
         "desk:1 off",
         "desk:2 off",
         "desk:3 off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxySettings settings;
        settings.http = ProxyServer{"desk", 1, false};
        settings.https = ProxyServer{"desk", 2, false};
        settings.socks = ProxyServer{"desk", 3, false};

        EXPECT_EQ(applyEnvironmentProxies(lookupIn(c.variables), settings), c.anySet);

        EXPECT_EQ(describe(settings.http), c.http);
        EXPECT_EQ(describe(settings.https), c.https);
        EXPECT_EQ(describe(settings.socks), c.socks);
        EXPECT_FALSE(settings.pac.has_value());
    }
}

}  // namespace
}  // namespace platform::proxyconfig
