/*
 * Checks the last-good and manual startup sources against one store. A source reads nothing until
 * both its store and its protocol are set. After that each returns its own entry of the protocol,
 * and a protocol with no entries gives nothing. Each also reports a fixed source flag value of its
 * own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/detect/JStartupLastGoodSource.h"
#include "sockets/jinet/detect/JStartupManualSource.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

// A store holding a last good HTTPS connection spec through a proxy and a direct manual HTTPS entry.
class JStartupDetectSourceTest : public ::testing::Test {
protected:
    // The two entries use different types and ports, 443 through a proxy and 8443 direct, so each
    // read shows which entry it came from.
    void SetUp() override {
        store_->setConfig(config_.get());
        auto lastGood = std::make_shared<JConnectionSpec>();
        lastGood->type = eConnectionHttpProxy;
        lastGood->protocol = eProtocolHttps;
        lastGood->port = 443;
        lastGood->source = eSourceCda;
        lastGood->proxy = JProxyDescriptor(eProxyHttp, "proxy.test", 0, {}, 3128);
        store_->storeSpec(lastGood);
        ConnectionSpec manual;
        manual.type = eConnectionDirect;
        manual.protocol = eProtocolHttps;
        manual.port = 8443;
        ASSERT_EQ(store_->writeManualSpec(manual).getCode(), 2000u);
    }

    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
};

TEST_F(JStartupDetectSourceTest, EachSourceReadsItsEntryOfTheProtocolWithItsLetter) {
    JStartupLastGoodSource lastGood;
    JStartupManualSource manual;
    EXPECT_EQ(lastGood.getSourceFlags(), 4u);
    EXPECT_EQ(manual.getSourceFlags(), 256u);
    JPersistSpec read;
    // No store, then no protocol: nothing is read.
    EXPECT_FALSE(lastGood.readSpec(read));
    EXPECT_FALSE(manual.readSpec(read));
    lastGood.setSpecStore(store_.get());
    manual.setSpecStore(store_.get());
    // The store is set but the protocol is still the base's initial 0xFFFFFFFF, so neither source
    // reads anything.
    EXPECT_FALSE(lastGood.readSpec(read));
    EXPECT_FALSE(manual.readSpec(read));

    lastGood.setProtocol(eProtocolHttps);
    manual.setProtocol(eProtocolHttps);
    ASSERT_TRUE(lastGood.readSpec(read));
    EXPECT_EQ(read.type, eConnectionHttpProxy);
    EXPECT_EQ(read.port, 443u);
    // The last good entry's proxy host comes back in the entry that is read.
    EXPECT_STREQ(read.proxy.host.c_str(), "proxy.test");
    ASSERT_TRUE(manual.readSpec(read));
    EXPECT_EQ(read.type, eConnectionDirect);
    EXPECT_EQ(read.port, 8443u);

    lastGood.setProtocol(eProtocolJedi);
    manual.setProtocol(eProtocolJedi);
    // The store holds nothing for this protocol, so both reads fail.
    EXPECT_FALSE(lastGood.readSpec(read));
    EXPECT_FALSE(manual.readSpec(read));
}

}  // namespace
}  // namespace sockets::jinet
