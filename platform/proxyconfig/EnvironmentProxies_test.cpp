#include "platform/proxyconfig/EnvironmentProxies.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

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
        bool userInfo;
    };
    const Case cases[] = {
        {"proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, false},
        {"http://proxy.example", true, ProxyScheme::kHttp, "proxy.example", 80, false},
        {"HTTP://proxy.example:8080/", true, ProxyScheme::kHttp, "proxy.example", 8080, false},
        {"http://proxy.example:/path", true, ProxyScheme::kHttp, "proxy.example", 80, false},
        {"socks5://10.0.0.1", true, ProxyScheme::kSocks, "10.0.0.1", 1080, false},
        {"socks4a://gate:1081", true, ProxyScheme::kSocks, "gate", 1081, false},
        {"socks://[::1]:9050", true, ProxyScheme::kSocks, "::1", 9050, false},
        {"http://[fe80::1]", true, ProxyScheme::kHttp, "fe80::1", 80, false},
        {"http://proxy.example:0", true, ProxyScheme::kHttp, "proxy.example", 0, false},
        {"http://proxy.example:70000", true, ProxyScheme::kHttp, "proxy.example", 70000, false},
        {"http://proxy.example:99999999999", false, ProxyScheme::kHttp, "", 0, false},
        {"http://proxy.example:80a", false, ProxyScheme::kHttp, "", 0, false},
        {"http://proxy.example:-1", false, ProxyScheme::kHttp, "", 0, false},
        {"https://proxy.example", false, ProxyScheme::kHttp, "", 0, false},
        {"ftp://proxy.example", false, ProxyScheme::kHttp, "", 0, false},
        {"http://", false, ProxyScheme::kHttp, "", 0, false},
        // User information is left out: the host follows the last "@", also where the password holds
        // an unencoded "/", "?" or "#" that would otherwise end the host early and put the user's name
        // in its place.
        {"http://user:secret@proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        {"http://user@proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        {"http://user:@proxy.example", true, ProxyScheme::kHttp, "proxy.example", 80, true},
        {"http://us@er:sec@ret@proxy.example:1", true, ProxyScheme::kHttp, "proxy.example", 1, true},
        {"http://us%40er:se%3Acret@proxy.example:2", true, ProxyScheme::kHttp, "proxy.example", 2, true},
        {"user@proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        // A scheme is read only before the host: here it would be the user's.
        {"user:pass://word@proxy.example:3", false, ProxyScheme::kHttp, "", 0, false},
        {"http://@proxy.example", true, ProxyScheme::kHttp, "proxy.example", 80, true},
        {"socks5://u:p@[::1]:1080", true, ProxyScheme::kSocks, "::1", 1080, true},
        {"http://proxy.example:3128@other", true, ProxyScheme::kHttp, "other", 80, true},
        {"http://alice:1234#x@proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        {"http://alice:12/34@proxy.example:3128/", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        {"http://alice:12?34@proxy.example:3128", true, ProxyScheme::kHttp, "proxy.example", 3128, true},
        {"http://proxy.example:3128/path", true, ProxyScheme::kHttp, "proxy.example", 3128, false},
        {"http://user@:3128", false, ProxyScheme::kHttp, "", 0, false},
        {"http://user:secret@", false, ProxyScheme::kHttp, "", 0, false},
        {"http://[u@::1]:8080", false, ProxyScheme::kHttp, "", 0, false},
        {"http://[fd00::1@evil]:3128", false, ProxyScheme::kHttp, "", 0, false},
        {"http://pro]xy:3128", false, ProxyScheme::kHttp, "", 0, false},
        {"http://[::1", false, ProxyScheme::kHttp, "", 0, false},
        {"http://[::1]x", false, ProxyScheme::kHttp, "", 0, false},
        {"", false, ProxyScheme::kHttp, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProxyScheme scheme = ProxyScheme::kHttp;
        ProxyServer server{"kept", 7, false};
        bool userInfo = false;
        ASSERT_EQ(parseProxyAddress(c.text, scheme, server, userInfo), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(scheme, c.scheme);
            EXPECT_EQ(server.host, c.host);
            EXPECT_EQ(server.port, c.port);
            EXPECT_TRUE(server.enabled);
            EXPECT_EQ(userInfo, c.userInfo);
        } else {
            EXPECT_EQ(server.host, "kept");
            EXPECT_FALSE(userInfo);
        }
    }
}

// Every proxy variable, with user information in every form it is written in, names its proxy by
// host and port; neither the user nor the password is in any entry, and the variable is named as one
// whose user information was left out.
TEST(EnvironmentProxies, AVariableWithUserInformationNamesItsProxyWithoutIt) {
    struct Form {
        const char* value;
        const char* proxy;  // as the entries describe it
        bool userInfo;
    };
    const Form forms[] = {
        {"http://alice:s3cret@proxy.example:3128", "proxy.example:3128", true},
        {"http://alice@proxy.example:3128", "proxy.example:3128", true},
        {"http://alice:@proxy.example:3128", "proxy.example:3128", true},
        {"alice:s3cret@proxy.example:3128", "proxy.example:3128", true},
        {"http://alice:s3cret@[fd00::1]:3128", "fd00::1:3128", true},
        {"http://al@ice:s3@cret@proxy.example:3128", "proxy.example:3128", true},
        {"http://al%40ice:s3%3Acret@proxy.example:3128", "proxy.example:3128", true},
        {"http://alice:s3#cret@proxy.example:3128", "proxy.example:3128", true},
        {"http://alice:s3/cret@proxy.example:3128", "proxy.example:3128", true},
    };
    struct Variable {
        const char* name;
        const char* http;  // "=" the proxy, else what stays
        const char* https;
    };
    const Variable variables[] = {
        {"http_proxy", "=", "-"}, {"https_proxy", "-", "="}, {"HTTPS_PROXY", "-", "="},
        {"all_proxy", "=", "="},  {"ALL_PROXY", "=", "="},
    };
    for (const Variable& variable : variables) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(variable.name) + "=" + form.value);
            ProxySettings settings;

            EXPECT_TRUE(applyEnvironmentProxies(lookupIn({{variable.name, form.value}}), settings));

            const auto expected = [&form](const char* entry) {
                return std::string(*entry == '=' ? form.proxy : entry);
            };
            EXPECT_EQ(describe(settings.http), expected(variable.http));
            EXPECT_EQ(describe(settings.https), expected(variable.https));
            EXPECT_EQ(describe(settings.socks), "-");
            for (const std::optional<ProxyServer>& entry : {settings.http, settings.https}) {
                if (entry) {
                    EXPECT_EQ(entry->host.find("alice"), std::string::npos);
                    EXPECT_EQ(entry->host.find("s3"), std::string::npos);
                }
            }
            EXPECT_EQ(settings.userInfoLeftOut,
                      form.userInfo ? std::vector<std::string>{variable.name} : std::vector<std::string>{});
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
        {"values with user information fill their entries",
         {{"http_proxy", "http://u:secret@p:3128"},
          {"https_proxy", "u@s:443"},
          {"all_proxy", "socks5://u:p@g"}},
         true,
         "p:3128",
         "s:443",
         "g:1080"},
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
