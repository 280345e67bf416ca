#include "sockets/jinet/sniff/JDirectSnifferSafari.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxyconfig/EnvironmentProxies.h"
#include "platform/proxyconfig/ProxySettings.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/sniff/JDirectSnifferSafariCreator.h"
#include "sockets/jinet/sniff/JScriptSnifferSafariCreator.h"
#include "sockets/jinet/sniff/testing/JRecordingProxySinks.h"

namespace sockets::jinet {
namespace {

using platform::proxyconfig::AutoConfigUrl;
using platform::proxyconfig::ProxyServer;
using platform::proxyconfig::ProxySettings;
using platform::proxyconfig::ScopedProxySettingsReader;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

class JSafariSnifferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        QDLogger::setDebugEnabled(true);
    }
    void TearDown() override { QDLogger::setDebugEnabled(false); }

    void sniff(const IProxySnifferCreator& creator) {
        const std::shared_ptr<JProxySnifferBase> sniffer = creator.createSniffer(&sinks_, &sinks_);
        ASSERT_NE(sniffer, nullptr);
        sniffer->start(nullptr);
    }

    testing::JRecordingProxySinks sinks_;
    QDLogCapture log_;
};

TEST_F(JSafariSnifferTest, ReportsEachUsableEntryRankedByItsSwitch) {
    const struct {
        const char* name;
        std::optional<ProxyServer> http;
        std::optional<ProxyServer> https;
        std::optional<ProxyServer> socks;
        std::vector<std::string> proxies;
    } cases[] = {
        {"all on",
         ProxyServer{"web", 3128, true},
         ProxyServer{"sec", 8443, true},
         ProxyServer{"sox", 1080, true},
         {"1 web:3128 100 4096,0", "1 sec:8443 100 4096,0", "2 sox:1080 95 4096,0"}},
        {"all off",
         ProxyServer{"web", 3128, false},
         ProxyServer{"sec", 8443, false},
         ProxyServer{"sox", 1080, false},
         {"1 web:3128 80 4096,0", "1 sec:8443 80 4096,0", "2 sox:1080 75 4096,0"}},
        {"an IPv6 literal loses its brackets",
         ProxyServer{" [::1] ", 3128, true},
         std::nullopt,
         std::nullopt,
         {"1 ::1:3128 100 4096,0"}},
        {"empty hosts and ports out of range are passed over",
         ProxyServer{"", 3128, true},
         ProxyServer{"sec", 0, true},
         ProxyServer{"sox", 70000, true},
         {}},
        {"a host of brackets only",
         ProxyServer{"[]", 3128, true},
         ProxyServer{"sec", -1, true},
         ProxyServer{"sox", 65535, false},
         {"2 sox:65535 75 4096,0"}},
        {"no entries", std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sinks_.proxies.clear();
        const ScopedProxySettingsReader reader([&c](ProxySettings& out) {
            out.http = c.http;
            out.https = c.https;
            out.socks = c.socks;
            return true;
        });

        sniff(JDirectSnifferSafariCreator());

        EXPECT_EQ(sinks_.proxies, c.proxies);
        EXPECT_TRUE(sinks_.scripts.empty());
    }
}

TEST_F(JSafariSnifferTest, LogsWhatItFindsAndRecordsTheSource) {
    const ScopedProxySettingsReader reader([](ProxySettings& out) {
        out.http = ProxyServer{"web", 3128, true};
        out.socks = ProxyServer{"sox", 1080, false};
        return true;
    });

    sniff(JDirectSnifferSafariCreator());

    // The second line leads with the compiler's spelling of the function.
    EXPECT_THAT(log_.messages(),
                ElementsAre("JDirectSnifferSafari: enter",
                            AllOf(HasSubstr("sockets::jinet::JDirectSnifferSafari::handleSniff("),
                                  EndsWith(")-IOSPROXY;Sniffing for proxies...")),
                            "JDirectSnifferSafari: PROXY(http): web:3128",
                            "JDirectSnifferSafari: PROXY(socks): sox:1080"));
    EXPECT_EQ(log_.records()[1].level, 1);
    const std::string report = JCdaStats::process().getReport().c_str();
    const size_t sources = report.find('S');
    ASSERT_NE(sources, std::string::npos);
    EXPECT_NE(std::stoul(report.substr(sources + 1)) & 0x1000, 0u) << report;
}

// A host with user information in the desktop's settings names no proxy, and the entry is logged as
// skipped; a proxy variable with user information names its proxy without it, and its name is logged
// once. The entries beside them are reported, and neither the user nor the password reaches the log.
TEST_F(JSafariSnifferTest, UserInformationIsLeftOutOnceLogged) {
    const std::vector<std::string> socksOnly = {"2 sox:1080 95 4096,0"};
    const std::string skippedHttp =
        "JSystemProxySettings: the http proxy is skipped: its host holds user information (\"@\")";
    const auto variableLeftOut = [](const char* name) {
        return std::string("JDirectSnifferSafari: the proxy variable ") + name +
               " names its proxy with user information, which is left out";
    };
    const struct {
        const char* name;
        ProxyServer http;
        ProxyServer socks;
        const char* variable;  // replaces desktop entries; null: none
        const char* value;
        std::vector<std::string> proxies;
        std::vector<std::string> notes;  // the lines that mention user information
    } cases[] = {
        {"user and password before the desktop's host",
         {"alice:s3cret@proxy.example", 3128, true},
         {"sox", 1080, true},
         nullptr,
         nullptr,
         socksOnly,
         {skippedHttp}},
        {"a user before the desktop's SOCKS host",
         {"web", 3128, true},
         {"alice@sox", 1080, true},
         nullptr,
         nullptr,
         {"1 web:3128 100 4096,0"},
         {"JSystemProxySettings: the socks proxy is skipped: its host holds user information (\"@\")"}},
        {"an empty user",
         {"@proxy.example", 3128, true},
         {"sox", 1080, true},
         nullptr,
         nullptr,
         socksOnly,
         {skippedHttp}},
        {"inside the brackets of an IPv6 literal",
         {" [alice@::1] ", 3128, true},
         {"sox", 1080, true},
         nullptr,
         nullptr,
         socksOnly,
         {skippedHttp}},
        {"behind the desktop's host",
         {"proxy.example@s3cret", 3128, true},
         {"sox", 1080, true},
         nullptr,
         nullptr,
         socksOnly,
         {skippedHttp}},
        {"http_proxy, in place of the desktop's entry",
         {"web", 3128, true},
         {"sox", 1080, true},
         "http_proxy",
         "http://alice:s3cret@proxy.example:3128/",
         {"1 proxy.example:3128 100 4096,0", "2 sox:1080 95 4096,0"},
         {variableLeftOut("http_proxy")}},
        {"HTTPS_PROXY beside the desktop's entry",
         {"web", 3128, true},
         {"sox", 1080, true},
         "HTTPS_PROXY",
         "alice@[::1]:8443",
         {"1 web:3128 100 4096,0", "1 ::1:8443 100 4096,0", "2 sox:1080 95 4096,0"},
         {variableLeftOut("HTTPS_PROXY")}},
        {"ALL_PROXY in place of the desktop's SOCKS entry",
         {"web", 3128, true},
         {"sox", 1080, true},
         "ALL_PROXY",
         "socks5://alice:s3cret@gate:1081",
         {"1 web:3128 100 4096,0", "2 gate:1081 95 4096,0"},
         {variableLeftOut("ALL_PROXY")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sinks_.proxies.clear();
        log_.clear();
        const ScopedProxySettingsReader reader([&c](ProxySettings& out) {
            out.http = c.http;
            out.socks = c.socks;
            (void)platform::proxyconfig::applyEnvironmentProxies(
                [&c](const char* name) -> std::optional<std::string> {
                    if (c.variable != nullptr && std::string(name) == c.variable) {
                        return std::string(c.value);
                    }
                    return std::nullopt;
                },
                out);
            return true;
        });

        sniff(JDirectSnifferSafariCreator());

        EXPECT_EQ(sinks_.proxies, c.proxies);
        std::vector<std::string> notes;
        for (const std::string& line : log_.messages()) {
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            EXPECT_EQ(line.find("alice"), std::string::npos) << line;
            if (line.find("user information") != std::string::npos) {
                notes.push_back(line);
            }
        }
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(JSafariSnifferTest, WithoutSettingsNothingIsReported) {
    const ScopedProxySettingsReader reader([](ProxySettings&) { return false; });

    sniff(JDirectSnifferSafariCreator());
    sniff(JScriptSnifferSafariCreator());

    EXPECT_TRUE(sinks_.proxies.empty());
    EXPECT_TRUE(sinks_.scripts.empty());
    const std::vector<std::string> messages = log_.messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2], "JDirectSnifferSafari: Safari settings are not available");
    EXPECT_EQ(messages[3], "JScriptSnifferSafari: enter");
    EXPECT_EQ(messages[4], "JScriptSnifferSafari: Safari settings are not available");
}

TEST_F(JSafariSnifferTest, ScriptSnifferReportsTheAutoConfigurationAddress) {
    const struct {
        const char* name;
        std::optional<AutoConfigUrl> pac;
        std::vector<std::string> scripts;
    } cases[] = {
        {"on", AutoConfigUrl{"http://wpad/p.pac", true}, {"http://wpad/p.pac 100 8192"}},
        {"off", AutoConfigUrl{"http://wpad/p.pac", false}, {"http://wpad/p.pac 80 8192"}},
        {"empty", AutoConfigUrl{"", true}, {}},
        {"none", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sinks_.scripts.clear();
        log_.clear();
        const ScopedProxySettingsReader reader([&c](ProxySettings& out) {
            out.pac = c.pac;
            return true;
        });

        sniff(JScriptSnifferSafariCreator());

        EXPECT_EQ(sinks_.scripts, c.scripts);
        EXPECT_TRUE(sinks_.proxies.empty());
        std::vector<std::string> messages = {"JScriptSnifferSafari: enter"};
        if (c.scripts.empty()) {
            messages.emplace_back("JScriptSnifferSafari: Safari settings have no PAC file URL");
        }
        EXPECT_EQ(log_.messages(), messages);
    }
}

}  // namespace
}  // namespace sockets::jinet
