/*
 * Tests the registry sniffer against a temporary settings store: which entry and which value it
 * reads, and how parseProxyList splits, trims, filters and logs saved items. Each case writes
 * values into the store, then runs the sniffer through its creator or calls parseProxyList
 * directly. It compares the proxies recorded by JRecordingProxySinks as "kind host:port level
 * flags" lines.
 */
#include "sockets/jinet/sniff/JRegistrySniffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JRegistrySnifferCreator.h"
#include "sockets/jinet/sniff/testing/JRecordingProxySinks.h"

namespace sockets::jinet {
namespace {

class JRegistrySnifferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture and debug logging let the tests see the "enter" debug record; TearDown turns
        // debug logging off again.
        ASSERT_TRUE(log_.attach());
        QDLogger::setDebugEnabled(true);
        ASSERT_EQ(config_->setPersistentStorage(std::make_shared<JInetPersistentRegistryStorage>()).getCode(),
                  2000u);
        ASSERT_EQ(config_
                      ->setProductConfig(std::make_shared<JInetProductConfig>(
                          1, 1, testing::JTempSettings::kProductPath, "Software/Vantor/OldProduct", "", false,
                          false))
                      .getCode(),
                  2000u);
    }
    void TearDown() override { QDLogger::setDebugEnabled(false); }

    void store(const std::shared_ptr<QDClearEntry>& entry, const char* name, const char* value) {
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->setString(name, value).getCode(), 2000u);
    }

    std::vector<std::string> sniff() {
        // Clears earlier reports. start runs handleSniff and taskEnded synchronously, so every
        // report is recorded by the time it returns, and this sniffer never uses the null
        // scheduler.
        sinks_.proxies.clear();
        const std::shared_ptr<JProxySnifferBase> sniffer =
            JRegistrySnifferCreator(config_.get()).createSniffer(&sinks_, nullptr);
        EXPECT_NE(sniffer, nullptr);
        sniffer->start(nullptr);
        return sinks_.proxies;
    }

    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = std::make_shared<JInetConfig>();
    testing::JRecordingProxySinks sinks_;
    QDLogCapture log_;
};

TEST_F(JRegistrySnifferTest, NotesArePreferredToTheProxyList) {
    const auto entry = config_->getPersistentContext().openConnectionInfoEntry();
    store(entry, "Proxy", "web:8080");
    store(entry, "ProxyNotes", "web:8080,4096");
    store(entry, "SOCKS", "sox:1080");

    // The notes "web:8080,4096" replace Proxy, so 4096 appears as the second flag word and the
    // plain "web:8080" is not reported. SOCKS follows as kind 2.
    EXPECT_EQ(sniff(), (std::vector<std::string>{"1 web:8080 80 4,4096", "2 sox:1080 80 4,0"}));
    EXPECT_TRUE(sinks_.scripts.empty());
    ASSERT_FALSE(log_.records().empty());
    // __PRETTY_FUNCTION__ puts the full qualified signature into the first record's function.
    EXPECT_EQ(log_.records()[0].message, "enter");
    EXPECT_THAT(log_.records()[0].function,
                ::testing::HasSubstr("sockets::jinet::JRegistrySniffer::handleSniff("));
}

TEST_F(JRegistrySnifferTest, WithoutNotesTheProxyListIsRead) {
    const auto entry = config_->getPersistentContext().openConnectionInfoEntry();
    store(entry, "Proxy", "web:8080;other:3128");

    EXPECT_EQ(sniff(), (std::vector<std::string>{"1 web:8080 80 4,0", "1 other:3128 80 4,0"}));
}

TEST_F(JRegistrySnifferTest, NotesAloneAreNotRead) {
    const auto entry = config_->getPersistentContext().openConnectionInfoEntry();
    store(entry, "ProxyNotes", "web:8080,4096");

    // Proxy is absent, so ProxyNotes is never read.
    EXPECT_TRUE(sniff().empty());
}

TEST_F(JRegistrySnifferTest, WithoutConnectionInfoTheOldProductIsRead) {
    const auto old = config_->getPersistentContext().openOldConnectionInfoEntry();
    store(old, "Proxy", "legacy:8080");
    store(old, "SOCKS", "legacy:1080");

    // The root has no ConnectionInfo subkey yet, so the old product's entry is chosen.
    EXPECT_EQ(sniff(), (std::vector<std::string>{"1 legacy:8080 80 4,0", "2 legacy:1080 80 4,0"}));

    // Once the current product has its own entry, the old one is no longer read.
    store(config_->getPersistentContext().openConnectionInfoEntry(), "Proxy", "web:3128");
    EXPECT_EQ(sniff(), (std::vector<std::string>{"1 web:3128 80 4,0"}));
}

TEST_F(JRegistrySnifferTest, ParsesListsItemByItem) {
    // Example traces: " web : 8080 , 4096 " trims to host "web", port 8080 and flags 4096.
    // "web:80x,12y" reads 80 and 12, and ":8080" keeps an empty host. In "[::1;[::1]", the first
    // item has no closing bracket and the second has no colon after its bracket.
    const struct {
        const char* list;
        std::vector<std::string> proxies;
        size_t withUserInformation = 0;  // items logged as skipped for it
    } cases[] = {
        {" web : 8080 , 4096 ;;other:1", {"1 web:8080 80 4,4096", "1 other:1 80 4,0"}},
        {"nocolon;web:0;web:70000;web:65535", {"1 web:65535 80 4,0"}},
        {"web:80x,12y;web:abc", {"1 web:80 80 4,12"}},
        {":8080", {"1 :8080 80 4,0"}},
        {"[::1]:8080,4096;[fe80::2]:3128", {"1 ::1:8080 80 4,4096", "1 fe80::2:3128 80 4,0"}},
        {"[::1;[::1]", {}},
        {"web:4294967297", {}},
        // User information names no proxy, and each item with it is logged once, without it; the
        // items beside it still count.
        {"alice@web:8080;other:1", {"1 other:1 80 4,0"}, 1},
        {"@web:8080;[alice@::1]:8080;web:8080@other;web:8080,4@1", {}, 4},
        {"alice:s3cret@nocolon", {}, 1},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto sniffer = std::make_shared<JRegistrySniffer>();
        // parseProxyList is called directly, so only the resolver is needed. Kind 1 is not
        // eProxySocks, so the log says HTTP.
        sniffer->setResolver(&sinks_);
        sinks_.proxies.clear();
        log_.clear();

        sniffer->parseProxyList(c.list, 1);

        EXPECT_EQ(sinks_.proxies, c.proxies);
        EXPECT_EQ(log_.messages(),
                  std::vector<std::string>(
                      c.withUserInformation,
                      "JRegistrySniffer: a saved HTTP proxy is skipped: it holds user information (\"@\")"));
        // No log message may contain "alice", so user information never reaches the log.
        for (const std::string& line : log_.messages()) {
            EXPECT_EQ(line.find("alice"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace sockets::jinet
