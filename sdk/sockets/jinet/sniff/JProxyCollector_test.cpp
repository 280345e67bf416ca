// What the proxy collector saves for the next run, read back by the settings-store sniffer.
#include "sockets/jinet/sniff/JProxyCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JProxySnifferBase.h"
#include "sockets/jinet/sniff/JRegistrySnifferCreator.h"
#include "sockets/jinet/sniff/testing/JRecordingProxySinks.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;

// One report; a null address leaves the parsed value zero, and with an empty name the saved text
// is the address.
struct Found {
    uint32_t kind;
    const char* name;
    const char* ipv4;
    const char* ipv6;
    uint16_t port;
    JDetectionFlags flags;
};

class JProxyCollectorTest : public ::testing::Test {
protected:
    void SetUp() override { collector_.setConfig(config_.get()); }

    // Each report carries rank 100; an address that fails to parse ends this call before anything
    // is reported.
    void add(const Found& found) {
        jscheduler::IPV4 ipv4 = 0;
        jscheduler::IPV6 ipv6 = {};
        if (found.ipv4 != nullptr) {
            ASSERT_EQ(jscheduler::JDnsUtil::parseIpv4Address(found.ipv4, ipv4).getCode(), 2000u);
        }
        if (found.ipv6 != nullptr) {
            ASSERT_EQ(jscheduler::JDnsUtil::parseIpv6Address(found.ipv6, ipv6).getCode(), 2000u);
        }
        collector_.addProxy(JProxyDescriptor(found.kind, found.name, ipv4, ipv6, found.port), JSpecRank(100),
                            found.flags);
    }

    std::shared_ptr<QDClearEntry> entry() {
        return config_->getPersistentContext().openConnectionInfoEntry();
    }

    // Empty when the entry cannot be opened or has no such value.
    std::string saved(const char* name) {
        QDString value;
        const auto stored = entry();
        return stored != nullptr && !stored->getString(name, value, "")._isQDResultError() ? value.c_str()
                                                                                           : "";
    }

    testing::JTempSettings settings_;
    // Declared after settings_, so the temporary settings exist when the configuration is made.
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    JProxyCollector collector_;
};

TEST_F(JProxyCollectorTest, SavesHttpProxiesWithNotesAndTheOthersApart) {
    const struct {
        const char* name;
        std::vector<Found> found;
        const char* proxy;
        const char* notes;
        const char* socks;
    } cases[] = {
        {"mixed",
         {{eProxyHttp, "web.example", "10.0.0.1", nullptr, 8080, {0x4, 0}},
          {eProxySocks, "sox.example", "10.0.0.2", nullptr, 1080, {0x400, 0}},
          {eProxyHttp, "", "10.1.2.3", nullptr, 3128, {0x800, 0x100}}},
         "10.1.2.3:3128;web.example:8080",
         "10.1.2.3:3128,2304;web.example:8080,4",
         "sox.example:1080"},
        {"IPv6 in brackets",
         {{eProxyHttp, "", nullptr, "fe80::2", 3128, {0x4, 0}}},
         "[fe80::2]:3128",
         "[fe80::2]:3128,4",
         ""},
        {"SOCKS only keeps the earlier list",
         {{eProxySocks, "", "10.0.0.2", nullptr, 1080, {0x4, 0}}},
         "old.example:80",
         "old.example:80,4",
         "10.0.0.2:1080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store, configuration and collector per case; collector_ is replaced by a copy so
        // that add() feeds the new one, which saves into config_.
        testing::JTempSettings settings;
        config_ = testing::JTempSettings::config();
        // Earlier values that only the SOCKS-only case leaves in place; the other cases overwrite
        // both.
        ASSERT_EQ(entry()->setString("Proxy", "old.example:80").getCode(), 2000u);
        ASSERT_EQ(entry()->setString("ProxyNotes", "old.example:80,4").getCode(), 2000u);
        JProxyCollector collector;
        collector.setConfig(config_.get());
        collector_ = collector;
        for (const Found& found : c.found) {
            add(found);
        }
        collector_.saveProxies();
        EXPECT_EQ(saved("Proxy"), c.proxy);
        EXPECT_EQ(saved("ProxyNotes"), c.notes);
        EXPECT_EQ(saved("SOCKS"), c.socks);
    }
}

TEST_F(JProxyCollectorTest, WhatIsSavedIsReadBackAtLevel80WithTheMask) {
    // Read back, each proxy is reported at level 80 with the saved mask as the last number: 3072
    // is 0x400 plus 0x800, and the SOCKS proxy shows 0, since no notes are saved for it.
    add({eProxyHttp, "web.example", "10.0.0.1", nullptr, 8080, {0x400, 0x800}});
    add({eProxyHttp, "", nullptr, "::1", 3128, {0x4, 0}});
    add({eProxySocks, "", "10.0.0.2", nullptr, 1080, {0x1000, 0}});
    collector_.saveProxies();

    testing::JRecordingProxySinks sinks;
    const std::shared_ptr<JProxySnifferBase> sniffer =
        JRegistrySnifferCreator(config_.get()).createSniffer(&sinks, nullptr);
    ASSERT_NE(sniffer, nullptr);
    sniffer->start(nullptr);
    // Checked straight after start, so the sniffer has reported by the time start returns.
    EXPECT_EQ(sinks.proxies,
              (Texts{"1 ::1:3128 80 4,4", "1 web.example:8080 80 4,3072", "2 10.0.0.2:1080 80 4,0"}));
}

}  // namespace
}  // namespace sockets::jinet
