#include "sockets/jinet/sniff/JDirectSnifferFirefox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/sniff/JDirectSnifferFirefoxCreator.h"
#include "sockets/jinet/sniff/JDirectSnifferNetscape.h"
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"
#include "sockets/jinet/sniff/JScriptSnifferFirefoxCreator.h"
#include "sockets/jinet/sniff/JScriptSnifferNetscape.h"
#include "sockets/jinet/sniff/testing/JRecordingProxySinks.h"

namespace sockets::jinet {
namespace {

std::string pref(const std::string& key, const std::string& value) {
    return "user_pref(\"network.proxy." + key + "\", " + value + ");\n";
}

class JFirefoxSnifferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        QDLogger::setDebugEnabled(true);
        tree_.writeFile("firefox/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=p\n");
    }
    void TearDown() override { QDLogger::setDebugEnabled(false); }

    void sniff(const std::string& prefs) {
        tree_.writeFile("firefox/p/prefs.js", prefs);
        const auto direct = JDirectSnifferFirefoxCreator().createSniffer(&sinks_, nullptr);
        const auto script = JScriptSnifferFirefoxCreator().createSniffer(nullptr, &sinks_);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(script, nullptr);
        direct->start(nullptr);
        script->start(nullptr);
    }

    platform::testing::FakeTree tree_;
    ScopedFirefoxBaseFolders folders_{{QDString(tree_.path("firefox"))}};
    testing::JRecordingProxySinks sinks_;
    QDLogCapture log_;
};

TEST_F(JFirefoxSnifferTest, TheProxyTypeRanksManualProxiesAndTheScript) {
    const std::string proxies = pref("http", "\"web\"") + pref("http_port", "3128") +
                                pref("ssl", "\"[::1]\"") + pref("ssl_port", "8443") +
                                pref("socks", "\"sox\"") + pref("socks_port", "1080") +
                                pref("autoconfig_url", "\"http://wpad/p.pac\"");
    const struct {
        const char* type;
        std::vector<std::string> proxies;
        std::vector<std::string> scripts;
    } cases[] = {
        {"1",
         {"1 web:3128 100 1024,0", "1 ::1:8443 100 1024,0", "2 sox:1080 95 1024,0"},
         {"http://wpad/p.pac 80 2048"}},
        {"2",
         {"1 web:3128 80 1024,0", "1 ::1:8443 80 1024,0", "2 sox:1080 75 1024,0"},
         {"http://wpad/p.pac 100 2048"}},
        {"5",
         {"1 web:3128 80 1024,0", "1 ::1:8443 80 1024,0", "2 sox:1080 75 1024,0"},
         {"http://wpad/p.pac 80 2048"}},
        {"\"x\"",
         {"1 web:3128 80 1024,0", "1 ::1:8443 80 1024,0", "2 sox:1080 75 1024,0"},
         {"http://wpad/p.pac 80 2048"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sinks_ = testing::JRecordingProxySinks();

        sniff(pref("type", c.type) + proxies);

        EXPECT_EQ(sinks_.proxies, c.proxies);
        EXPECT_EQ(sinks_.scripts, c.scripts);
    }
    const std::string report = JCdaStats::process().getReport().c_str();
    EXPECT_NE(std::stoul(report.substr(report.find('S') + 1)) & 0x400, 0u) << report;
}

TEST_F(JFirefoxSnifferTest, ProxiesWithoutAUsablePortOrHostAreNotReported) {
    sniff(pref("type", "1") + pref("http", "\"web\"") + pref("http_port", "\"abc\"") + pref("ssl", "\"\"") +
          pref("ssl_port", "443") + pref("socks", "\"sox\"") + pref("socks_port", "0"));

    EXPECT_TRUE(sinks_.proxies.empty());
    EXPECT_TRUE(sinks_.scripts.empty());
    const std::vector<std::string> messages = log_.messages();
    EXPECT_EQ(messages.back(), "JScriptSnifferFirefox: no auto-config url");
}

TEST_F(JFirefoxSnifferTest, LogsEachStep) {
    sniff(pref("type", "1") + pref("http", "\"web\"") + pref("http_port", "3128") +
          pref("autoconfig_url", "\"http://wpad/p.pac\""));

    const std::string profile = tree_.path("firefox/p");
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{
                  "JDirectSnifferFirefox: enter", "CSettingsFirefox::_findProfile_10: " + profile,
                  "CSettingsFirefox::_findPrefs: " + profile + "/prefs.js",
                  "JDirectSnifferFirefox: searching settings for proxy...",
                  "JDirectSnifferFirefox: PROXY(http): web:3128", "JScriptSnifferFirefox: enter",
                  "CSettingsFirefox::_findProfile_10: " + profile,
                  "CSettingsFirefox::_findPrefs: " + profile + "/prefs.js",
                  "JScriptSnifferFirefox: url=http://wpad/p.pac"}));
}

// A proxy host with user information names no proxy and is logged once as skipped, without the user or
// the password, which reach no log line; the proxies beside it are reported.
TEST_F(JFirefoxSnifferTest, AHostWithUserInformationNamesNoProxy) {
    for (const char* host : {"alice:s3cret@web", "@web", "web@alice", " [alice@::1] "}) {
        SCOPED_TRACE(host);
        sinks_ = testing::JRecordingProxySinks();
        log_.clear();

        sniff(pref("type", "1") + pref("http", std::string("\"") + host + "\"") + pref("http_port", "3128") +
              pref("socks", "\"sox\"") + pref("socks_port", "1080"));

        EXPECT_EQ(sinks_.proxies, std::vector<std::string>{"2 sox:1080 95 1024,0"});
        size_t skipped = 0;
        for (const std::string& line : log_.messages()) {
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            EXPECT_EQ(line.find("alice"), std::string::npos) << line;
            if (line ==
                "JDirectSnifferFirefox: PROXY(http) skipped: its host holds user information (\"@\")") {
                ++skipped;
            }
        }
        EXPECT_EQ(skipped, 1u);
    }
}

// The script's address goes to the collector whole, but its credentials never reach the log.
TEST_F(JFirefoxSnifferTest, CredentialsOfTheScriptAddressStayOutOfTheLog) {
    sniff(pref("type", "2") + pref("autoconfig_url", "\"http://alice:s3cret@wpad/p.pac\""));

    EXPECT_EQ(sinks_.scripts, (std::vector<std::string>{"http://alice:s3cret@wpad/p.pac 100 2048"}));
    const std::vector<std::string> messages = log_.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "JScriptSnifferFirefox: url=http://(secure)@wpad/p.pac");
    for (const std::string& line : messages) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
}

TEST_F(JFirefoxSnifferTest, AnEmptyPrefsFileLeavesTheSettingsUnavailable) {
    sniff("");

    EXPECT_TRUE(sinks_.proxies.empty());
    EXPECT_TRUE(sinks_.scripts.empty());
    const std::string empty =
        "The Firefox preferences file " + tree_.path("firefox/p/prefs.js") + " is empty";
    const std::vector<std::string> messages = log_.messages();
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages[3], empty);
    EXPECT_EQ(messages[4], "JDirectSnifferFirefox: Firefox settings are not available");
    EXPECT_EQ(messages[8], empty);
    EXPECT_EQ(messages[9], "JScriptSnifferFirefox: Firefox settings are not available");
}

TEST_F(JFirefoxSnifferTest, TheNetscapeSniffersFindNoSettings) {
    const auto direct = std::make_shared<JDirectSnifferNetscape>();
    const auto script = std::make_shared<JScriptSnifferNetscape>();
    direct->setResolver(&sinks_);
    script->setScriptCollector(&sinks_);

    direct->start(nullptr);
    script->start(nullptr);

    EXPECT_TRUE(sinks_.proxies.empty());
    EXPECT_TRUE(sinks_.scripts.empty());
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                   "JDirectSnifferNetscape: enter",
                                   "JSettingsNetscape::_findPrefs: ", "Could not find a Netscape profile",
                                   "JDirectSnifferNetscape: Netscape settings are not available",
                                   "JScriptSnifferNetscape: enter",
                                   "JSettingsNetscape::_findPrefs: ", "Could not find a Netscape profile",
                                   "JScriptSnifferNetscape: Netscape settings are not available"}));
}

}  // namespace
}  // namespace sockets::jinet
