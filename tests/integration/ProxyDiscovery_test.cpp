// A whole proxy discovery with the configuration's own sniffers and script processors: the desktop's
// settings (in a memory backend) name a proxy script served by a loopback peer and a switched-off
// HTTPS proxy, a browser profile names its proxies, and an earlier run left a saved list. Checks what
// reaches the proxy listener, with ranks and sources, and what is saved for the next run.
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/proxyconfig/ProxySettings.h"
#include "platform/proxyconfig/testing/MemoryGnomeSettings.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"
#include "sockets/jinet/sniff/JPacProcessorCreator.h"
#include "sockets/jinet/sniff/JProxyCollector.h"
#include "sockets/jinet/sniff/JProxyDiscoveryCoordinator.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/integration/ProxyScriptPeer.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/TemporaryFiles.h"

namespace sockets::jinet {
namespace {

#ifdef QD_WITH_GSETTINGS

using Texts = std::vector<std::string>;

class DiscoveryRecorder : public IProxyListener, public IProxyDiscoveryListener {
public:
    // "<kind> <name>/<address>:<port> <level>/<count> <letters>", the latest report of each proxy.
    void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                  const JDetectionFlags& flags) override {
        const std::string key = std::to_string(proxy.kind) + " " + proxy.hostName.c_str() + "/" +
                                jscheduler::JDnsUtil::ipv4ToString(proxy.ipv4).c_str() + ":" +
                                std::to_string(proxy.port);
        latest[key] =
            std::to_string(rank.level) + "/" + std::to_string(rank.count) + " " + flags.toString().c_str();
    }
    void proxyDiscoveryCompleted() override { ++completions; }

    Texts proxies() const {
        Texts texts;
        for (const auto& [key, value] : latest) {
            texts.push_back(key + " " + value);
        }
        return texts;
    }

    std::map<std::string, std::string> latest;
    int completions = 0;
};

class ProxyDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (gnome_.backend() == nullptr) {
            GTEST_SKIP() << "the desktop's proxy schema is not installed";
        }

        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        ASSERT_EQ(config_->setPersistentStorage(std::make_shared<JInetPersistentRegistryStorage>()).getCode(),
                  2000u);
        ASSERT_EQ(config_->setProductConfig(testing::JTempSettings::product(1)).getCode(), 2000u);
        for (const IScriptProcessorCreatorPtr& creator : config_->getScriptProcessorCreators()) {
            if (const auto pac = std::dynamic_pointer_cast<JPacProcessorCreator>(creator)) {
                pac->setHelperPath(qdtest::pacHelperPath());
            }
        }
        ASSERT_TRUE(qdtest::makeTemporaryFolder("discovery", folder_));
        resolver_.answer({{AF_INET, "10.0.0.7"}});
    }
    void TearDown() override {
        if (!folder_.empty()) {
            qdtest::removeTemporaryFolder(folder_);
        }
    }

    // One discovery run with the configuration's sniffers and script processors into collector, which
    // reports to the recorder.
    void discover(JProxyCollector& collector) {
        collector.setConfig(config_.get());
        collector.setListener(&recorder_);
        JProxyDiscoveryCoordinatorPtr coordinator;
        ASSERT_EQ(JProxyDiscoveryCoordinator::create(coordinator).getCode(), 2000u);
        coordinator->setListener(&recorder_);
        coordinator->setProxyCollector(&collector);
        coordinator->setSnifferCreators(config_->getSnifferCreators().get());
        coordinator->setScriptProcessorCreators(&config_->getScriptProcessorCreators());
        coordinator->setTargetUrl("https://www.example.com/login");
        EXPECT_EQ(std::string(coordinator->getDescription().c_str()),
                  "Safari;Safari script;Firefox;Firefox script;Registry");

        coordinator->start(&scheduler_, 20000);
        for (int pass = 0; pass < 3000 && recorder_.completions == 0; ++pass) {
            scheduler_.runOnce(10);
        }
        ASSERT_EQ(recorder_.completions, 1);
        coordinator->stop();
    }

    std::string saved(const char* name) {
        QDString value;
        const auto entry = config_->getPersistentContext().openConnectionInfoEntry();
        return entry != nullptr && !entry->getString(name, value, "")._isQDResultError() ? value.c_str() : "";
    }

    jscheduler::JScriptedResolver resolver_;
    testing::JTempSettings settings_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    platform::proxyconfig::testing::MemoryGnomeSettings gnome_;
    std::string folder_;
    jscheduler::JScheduler scheduler_;
    DiscoveryRecorder recorder_;
};

TEST_F(ProxyDiscoveryTest, EverySourceReachesTheListenerAndIsSaved) {
    const qdtest::ProxyScriptPeer peer(
        "function FindProxyForURL(url, host) {"
        " return host == 'www.example.com' ? 'PROXY pac.example:3128; SOCKS5 10.1.2.3:1080; DIRECT' : "
        "'DIRECT'; }");
    ASSERT_NE(peer.port(), 0);

    gnome_.setString("org.gnome.system.proxy", "mode", "auto");
    gnome_.setString("org.gnome.system.proxy", "autoconfig-url", peer.url().c_str());
    gnome_.setString("org.gnome.system.proxy.https", "host", "gnome.example");
    gnome_.setInt("org.gnome.system.proxy.https", "port", 8443);
    const platform::proxyconfig::ScopedProxySettingsReader reader(gnome_.reader());

    ASSERT_TRUE(
        qdtest::writeTextFile(folder_ + "/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=p\n"));
    std::filesystem::create_directories(folder_ + "/p");
    ASSERT_TRUE(qdtest::writeTextFile(folder_ + "/p/prefs.js",
                                      "user_pref(\"network.proxy.type\", 1);\n"
                                      "user_pref(\"network.proxy.http\", \"fox.example\");\n"
                                      "user_pref(\"network.proxy.http_port\", 8080);\n"
                                      "user_pref(\"network.proxy.socks\", \"sox;evil\");\n"
                                      "user_pref(\"network.proxy.socks_port\", 1080);\n"));
    const ScopedFirefoxBaseFolders folders({QDString(folder_.c_str())});

    ASSERT_EQ(config_->getPersistentContext()
                  .openConnectionInfoEntry()
                  ->setString("Proxy", "saved.example:3128")
                  .getCode(),
              2000u);

    JProxyCollector collector;
    ASSERT_NO_FATAL_FAILURE(discover(collector));

    // The browser's manual proxy is on (100), the desktop's is off (80) while its script is on (100,
    // the script's SOCKS entry 5 less); the saved list ranks 80. The host with ";" is dropped.
    EXPECT_EQ(recorder_.proxies(),
              (Texts{"1 fox.example/10.0.0.7:8080 100/1 F", "1 gnome.example/10.0.0.7:8443 80/1 S",
                     "1 pac.example/10.0.0.7:3128 100/1 Ps", "1 saved.example/10.0.0.7:3128 80/1 R",
                     "2 /10.1.2.3:1080 95/1 Ps"}));
    collector.saveProxies();
    EXPECT_EQ(saved("Proxy"), "fox.example:8080;gnome.example:8443;pac.example:3128;saved.example:3128");
    EXPECT_EQ(saved("ProxyNotes"),
              "fox.example:8080,1024;gnome.example:8443,4096;pac.example:3128,8192;saved.example:3128,4");
    EXPECT_EQ(saved("SOCKS"), "10.1.2.3:1080");
}

// What the sources of one discovery name: the desktop's manual proxies, the proxy variables, a
// browser profile's HTTP proxy, the list an earlier run saved and the answer of the desktop's proxy
// script.
struct Sources {
    std::vector<std::pair<const char*, const char*>> desktop;  // child, host; port 8080 each
    std::map<std::string, std::string> environment;
    const char* browserHost = nullptr;   // network.proxy.http on port 8080; null: no profile
    const char* savedList = nullptr;     // "Proxy"; null: none
    const char* scriptAnswer = nullptr;  // for www.example.com; null: no script
};

class ProxyDiscoverySourcesTest : public ProxyDiscoveryTest {
protected:
    void SetUp() override {
        ProxyDiscoveryTest::SetUp();
        ASSERT_TRUE(log_.attach());
        QDLogger::setDebugEnabled(true);
    }
    void TearDown() override {
        QDLogger::setDebugEnabled(false);
        log_.detach();
        ProxyDiscoveryTest::TearDown();
    }

    // One discovery over sources, debug lines included in log_; what the listener heard.
    Texts discoverFrom(const Sources& sources) {
        recorder_.latest.clear();
        recorder_.completions = 0;
        std::unique_ptr<qdtest::ProxyScriptPeer> script;
        platform::proxyconfig::testing::MemoryGnomeSettings gnome;
        gnome.setString("org.gnome.system.proxy", "mode", "manual");
        if (sources.scriptAnswer != nullptr) {
            script = std::make_unique<qdtest::ProxyScriptPeer>(
                std::string("function FindProxyForURL(url, host) { return '") + sources.scriptAnswer +
                "'; }");
            EXPECT_NE(script->port(), 0);
            gnome.setString("org.gnome.system.proxy", "autoconfig-url", script->url().c_str());
        }
        for (const auto& [child, host] : sources.desktop) {
            gnome.setServer(child, host, 8080);
        }
        const platform::proxyconfig::ScopedProxySettingsReader reader(
            [&gnome, &sources](platform::proxyconfig::ProxySettings& out) {
                return platform::proxyconfig::readSystemProxySettings(
                    gnome.backend(),
                    [&sources](const char* name) -> std::optional<std::string> {
                        const auto found = sources.environment.find(name);
                        return found == sources.environment.end() ? std::nullopt
                                                                  : std::optional<std::string>(found->second);
                    },
                    out);
            });
        const std::string profiles = folder_ + "/" + std::to_string(++runs_);
        std::filesystem::create_directories(profiles + "/p");
        if (sources.browserHost != nullptr) {
            EXPECT_TRUE(qdtest::writeTextFile(profiles + "/profiles.ini",
                                              "[Profile0]\nName=default\nIsRelative=1\nPath=p\n"));
            EXPECT_TRUE(qdtest::writeTextFile(profiles + "/p/prefs.js",
                                              "user_pref(\"network.proxy.type\", 1);\n"
                                              "user_pref(\"network.proxy.http\", \"" +
                                                  std::string(sources.browserHost) +
                                                  "\");\n"
                                                  "user_pref(\"network.proxy.http_port\", 8080);\n"));
        }
        const ScopedFirefoxBaseFolders folders({QDString(profiles.c_str())});
        EXPECT_EQ(config_->getPersistentContext()
                      .openConnectionInfoEntry()
                      ->setString("Proxy", sources.savedList != nullptr ? sources.savedList : "")
                      .getCode(),
                  2000u);
        log_.clear();

        JProxyCollector collector;
        discover(collector);
        return recorder_.proxies();
    }

    // Checks that neither the user "alice" nor her password "s3cret" reached the resolver or a log
    // line, and answers the lines that mention user information, sorted: the sources run side by side.
    Texts checkNoUserInformationAndNotes() {
        if (resolver_.calls() != 0) {
            EXPECT_EQ(resolver_.lastHost().find("alice"), std::string::npos) << resolver_.lastHost();
        }
        Texts notes;
        for (const std::string& line : log_.messages()) {
            EXPECT_EQ(line.find("alice"), std::string::npos) << line;
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            if (line.find("user information") != std::string::npos) {
                notes.push_back(line);
            }
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    QDLogCapture log_;
    int runs_ = 0;
};

std::string variableNote(const char* name) {
    return std::string("JDirectSnifferSafari: the proxy variable ") + name +
           " names its proxy with user information, which is left out";
}

// Every proxy variable, with user information written in each form it comes in, names its proxy by
// host and port through the whole discovery; the user and the password reach neither the resolver nor
// a log line, and one line names the variable as one whose user information was left out.
TEST_F(ProxyDiscoverySourcesTest, AProxyVariableWithUserInformationNamesItsProxyWithoutIt) {
    const struct {
        const char* value;
        const char* proxy;  // as the listener hears of it, before the rank
        bool userInfo;
    } forms[] = {
        {"http://alice:s3cret@env.example:3128", "1 env.example/10.0.0.7:3128", true},
        {"http://alice@env.example:3128", "1 env.example/10.0.0.7:3128", true},
        {"http://alice:@env.example:3128", "1 env.example/10.0.0.7:3128", true},
        {"http://alice:s3cret@[fd00::7]:3128", "1 /0.0.0.0:3128", true},
        {"http://alice:s3#cret@env.example:3128", "1 env.example/10.0.0.7:3128", true},
        {"http://env.example:3128/", "1 env.example/10.0.0.7:3128", false},
        {"http://alice%40corp:s3cret%3A1@env.example:3128", "1 env.example/10.0.0.7:3128", true},
    };
    const struct {
        const char* name;
        const char* rank;  // the variable of all protocols names the proxy for HTTP and HTTPS
    } variables[] = {{"http_proxy", " 100/1 S"},
                     {"https_proxy", " 100/1 S"},
                     {"HTTPS_PROXY", " 100/1 S"},
                     {"all_proxy", " 100/2 S"},
                     {"ALL_PROXY", " 100/2 S"}};
    for (const auto& [variable, rank] : variables) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(variable) + "=" + form.value);
            Sources sources;
            sources.environment = {{variable, form.value}};

            EXPECT_EQ(discoverFrom(sources), Texts{form.proxy + std::string(rank)});

            EXPECT_EQ(checkNoUserInformationAndNotes(),
                      form.userInfo ? Texts{variableNote(variable)} : Texts{});
        }
    }
}

// The desktop's settings, a browser profile, the saved list and a proxy script keep refusing a proxy
// with user information, and each source says once that it skipped one, without the user information;
// the entries beside it are still reported.
TEST_F(ProxyDiscoverySourcesTest, EverySourceThatSkipsAProxyForItsUserInformationSaysSo) {
    const struct {
        const char* name;
        Sources sources;
        Texts proxies;
        Texts notes;
    } cases[] = {
        {"the desktop's HTTP and SOCKS hosts",
         {{{"http", "alice:s3cret@gnome.example"},
           {"socks", "alice@sox.example"},
           {"https", "gnome.example"}},
          {},
          nullptr,
          nullptr,
          nullptr},
         {"1 gnome.example/10.0.0.7:8080 100/1 S"},
         {"JSystemProxySettings: the http proxy is skipped: its host holds user information (\"@\")",
          "JSystemProxySettings: the socks proxy is skipped: its host holds user information (\"@\")"}},
        {"a proxy variable in place of the desktop's entry",
         {{{"http", "alice:s3cret@gnome.example"}},
          {{"http_proxy", "http://alice:s3cret@env.example:3128"}, {"https_proxy", "env.example:3129"}},
          nullptr,
          nullptr,
          nullptr},
         {"1 env.example/10.0.0.7:3128 100/1 S", "1 env.example/10.0.0.7:3129 100/1 S"},
         {variableNote("http_proxy")}},
        {"a browser profile's HTTP host",
         {{}, {}, "alice:s3cret@fox.example", nullptr, nullptr},
         {},
         {"JDirectSnifferFirefox: PROXY(http) skipped: its host holds user information (\"@\")"}},
        {"the saved list",
         {{}, {}, nullptr, "alice@saved.example:3128;saved.example:3129", nullptr},
         {"1 saved.example/10.0.0.7:3129 80/1 R"},
         {"JRegistrySniffer: a saved HTTP proxy is skipped: it holds user information (\"@\")"}},
        {"the proxy script's answer",
         {{}, {}, nullptr, nullptr, "PROXY alice:s3cret@pac.example:3128; PROXY pac.example:3129"},
         {"1 pac.example/10.0.0.7:3129 80/1 Ps"},
         // Both readers of a script: the run of it and the scan of its text.
         {"JPacResult: PROXY proxy skipped: it holds user information (\"@\")",
          "JScriptParser: a proxy entry is skipped: it holds user information (\"@\")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        EXPECT_EQ(discoverFrom(c.sources), c.proxies);

        EXPECT_EQ(checkNoUserInformationAndNotes(), c.notes);
    }
}

#endif

}  // namespace
}  // namespace sockets::jinet
