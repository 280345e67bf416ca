/*
 * Tests the broker that files connection-spec provider creators under ids 100 to 107 and hands out
 * providers for each protocol. Registration keeps the first creator for each id in range and
 * refuses anything else. Shutdown drops the configuration and the store but keeps the auth
 * provider. A fixture registers counting creators over temporary settings and then drives the
 * lookups. JEDI, HTTP and HTTPS lookups share one started singleton while the port set matches and
 * otherwise fall back to an unstarted direct provider. ForceRescan, ForceMultProv and ForceVerify
 * change that sharing, and UDP and cached JEDI lookups are never shared.
 */
#include "sockets/jinet/interface/JSpecProviderBroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/cda/testing/JCountingSpecProviderCreator.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JRecordingServices.h"
#include "sockets/jinet/interface/testing/JSpecProviderBrokerTestPeer.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

using testing::JCountingSpecProviderCreator;
using testing::JIdleSpecProviderCreator;
using Provider = JCountingSpecProviderCreator::Provider;

// Ids 99, 108 and -100 fall outside 100..107 and answer 2018 with nothing stored. A second creator
// for 104 answers 2009 and leaves the first one in place. A null creator answers 2005 and leaves
// its id empty.
TEST(JSpecProviderBroker, KeepsTheFirstCreatorOfEachIdFrom100To107) {
    JSpecProviderBroker broker;
    const struct {
        int32_t id;
        uint32_t code;
    } cases[] = {{99, 2018}, {100, 2000}, {104, 2000}, {107, 2000}, {108, 2018}, {-100, 2018}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto creator = std::make_shared<JIdleSpecProviderCreator>(static_cast<uint32_t>(c.id));
        EXPECT_EQ(broker.registerCreator(c.id, creator).getCode(), c.code);
        // Only accepted ids may be readable afterwards, so a rejected registration must leave no
        // entry behind.
        EXPECT_EQ(broker.getCreator(c.id), c.code == 2000 ? creator : nullptr);
    }
    // The first creator is taken before the duplicate registration so that the next lines can show
    // it survives.
    const IConnectionSpecProviderCreatorPtr first = broker.getCreator(104);
    EXPECT_EQ(broker.registerCreator(104, std::make_shared<JIdleSpecProviderCreator>(104)).getCode(), 2009u);
    EXPECT_EQ(broker.getCreator(104), first);
    EXPECT_EQ(broker.registerCreator(105, nullptr).getCode(), 2005u);
    EXPECT_EQ(broker.getCreator(105), nullptr);
}

// After shutdown the configuration and store pointers read null, while the auth provider is still
// the one that was set.
TEST(JSpecProviderBroker, ShutdownForgetsTheConfigurationAndTheStore) {
    JSpecProviderBroker broker;
    JInetConfig config;
    JConnectionSpecStore specStore;
    JConnectionSpecStore* const store = &specStore;
    const auto provider = std::make_shared<JAuthProvider>();
    broker.setConfig(&config);
    broker.setSpecStore(store);
    broker.setAuthProvider(provider);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), &config);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::specStore(broker), store);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::authProvider(broker), provider);

    broker.shutdown();

    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), nullptr);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::specStore(broker), nullptr);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::authProvider(broker), provider);
}

// Builds an address with no resolver, the given host name and a fixed numeric address, tagged
// IPV6.
JAddressPtr makeAddress(const char* host) {
    return std::make_shared<JAddress>(nullptr, QDString(host), 0x7F000001u, jscheduler::IPV6{});
}

// True when any captured message contains part as a substring, so callers can match the start of a
// longer line.
bool brokerLogged(const QDLogCapture& log, const std::string& part) {
    const std::vector<std::string> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return message.find(part) != std::string::npos; });
}

// A broker over this test's own settings with counting creators for every id but those left out.
class JSpecProviderBrokerLookupTest : public ::testing::Test {
protected:
    // Registers every id from 100 to 107. Tests that want gaps build their own broker instead of
    // calling install again.
    void SetUp() override { install({}); }

    // An ASSERT failure here returns only from install. The test body still runs, with the
    // creators registered so far.
    void install(const std::vector<int32_t>& leftOut) {
        for (int32_t id = 100; id <= 107; ++id) {
            if (std::find(leftOut.begin(), leftOut.end(), id) == leftOut.end()) {
                creators_[id] = std::make_shared<JCountingSpecProviderCreator>(id);
                ASSERT_EQ(broker_.registerCreator(id, creators_[id]).getCode(), 2000u);
            }
        }
        // The configuration is set after the creators, so every lookup sees a complete registry.
        broker_.setConfig(config_.get());
    }
    // Opens the entry again on each call, so values written through one call are read back through
    // a later one.
    std::shared_ptr<QDClearEntry> connectionInfo() const {
        return config_->getPersistentContext().openConnectionInfoEntry();
    }
    uint32_t made(int32_t id) { return static_cast<uint32_t>(creators_[id]->made().size()); }
    // Only valid for providers made by a JCountingSpecProviderCreator, because the cast is
    // unchecked.
    static Provider& counting(const IConnectionSpecProviderPtr& provider) {
        return static_cast<Provider&>(*provider);
    }

    // Declared before config_ so the settings exist when config_ is taken and outlive it on
    // destruction.
    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    std::map<int32_t, std::shared_ptr<JCountingSpecProviderCreator>> creators_;
    JSpecProviderBroker broker_;
};

// Ports {443, 80} and then {80, 443} reach the same singleton, so the order of ports does not
// matter. The singleton is started once and holds both lookups' addresses (count 2). Ports {443}
// then mismatch, so creator 102 makes an unshared, unstarted provider while creator 100 still
// counts one.
TEST_F(JSpecProviderBrokerLookupTest, SharesTheSingletonForTheSamePortSetAndFallsBackForOthers) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    IConnectionSpecProviderPtr first;
    IConnectionSpecProviderPtr second;
    IConnectionSpecProviderPtr third;
    // Starts as true so the test can see a lookup set it to false.
    bool shared = true;
    ASSERT_EQ(broker_.getJediProvider({makeAddress("a.test")}, {443, 80}, first, shared).getCode(), 2000u);
    EXPECT_TRUE(shared);
    ASSERT_EQ(broker_.getJediProvider({makeAddress("b.test")}, {80, 443}, second, shared).getCode(), 2000u);
    EXPECT_TRUE(shared);
    EXPECT_EQ(second, first);
    EXPECT_EQ(counting(first).starts, 1u);
    EXPECT_EQ(counting(first).targets().getAddressCount(), 2u);

    ASSERT_EQ(broker_.getJediProvider({makeAddress("c.test")}, {443}, third, shared).getCode(), 2000u);
    EXPECT_FALSE(shared);
    EXPECT_EQ(made(100), 1u);
    ASSERT_EQ(made(102), 1u);
    EXPECT_EQ(third, creators_[102]->made().front());
    EXPECT_EQ(counting(third).starts, 0u);
    EXPECT_EQ(third->getPorts(), (std::vector<uint32_t>{443}));
    EXPECT_TRUE(brokerLogged(log, "getJediProvider("));
    EXPECT_TRUE(brokerLogged(log, ": Port mismatch - returning direct connection spec provider"));
    log.detach();
}

// Each protocol pairs a singleton creator with a direct creator: JEDI 100/102, HTTP 104/105, HTTPS
// 106/107.
TEST_F(JSpecProviderBrokerLookupTest, EachProtocolHasItsOwnSingletonAndFallback) {
    using Lookup = QDResult (JSpecProviderBroker::*)(const JAddressList&, const PortList&,
                                                     IConnectionSpecProviderPtr&, bool&);
    const struct {
        const char* name;
        Lookup lookup;
        int32_t id;
        int32_t directId;
    } cases[] = {{"JEDI", &JSpecProviderBroker::getJediProvider, 100, 102},
                 {"HTTP", &JSpecProviderBroker::getHttpProvider, 104, 105},
                 {"HTTPS", &JSpecProviderBroker::getHttpsProvider, 106, 107}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IConnectionSpecProviderPtr singleton;
        IConnectionSpecProviderPtr direct;
        bool shared = false;
        // The first lookup with {443} makes the singleton on that port set, so the {80} lookup
        // that follows is a mismatch.
        ASSERT_EQ((broker_.*c.lookup)({makeAddress("a.test")}, {443}, singleton, shared).getCode(), 2000u);
        EXPECT_EQ(singleton, creators_[c.id]->made().back());
        ASSERT_EQ((broker_.*c.lookup)({makeAddress("a.test")}, {80}, direct, shared).getCode(), 2000u);
        EXPECT_EQ(direct, creators_[c.directId]->made().back());
    }
    // One singleton per protocol gives 1 + 1 + 1 = 3. Any second singleton would raise the sum.
    EXPECT_EQ(made(100) + made(104) + made(106), 3u);
}

TEST_F(JSpecProviderBrokerLookupTest, ForceRescanStopsEverySingletonOnceAndIsConsumed) {
    IConnectionSpecProviderPtr jedi;
    IConnectionSpecProviderPtr http;
    IConnectionSpecProviderPtr https;
    bool shared = false;
    ASSERT_EQ(broker_.getJediProvider({makeAddress("a.test")}, {443}, jedi, shared).getCode(), 2000u);
    ASSERT_EQ(broker_.getHttpProvider({makeAddress("a.test")}, {80}, http, shared).getCode(), 2000u);
    ASSERT_EQ(broker_.getHttpsProvider({makeAddress("a.test")}, {443}, https, shared).getCode(), 2000u);
    // Set only after all three singletons exist, so the rescan has to deal with each of them.
    ASSERT_EQ(connectionInfo()->setUInt32("ForceRescan", 1).getCode(), 2000u);

    IConnectionSpecProviderPtr renewed;
    // One HTTP lookup is enough to stop the JEDI, HTTP and HTTPS singletons, each exactly once. It
    // then returns a new shared HTTP singleton.
    ASSERT_EQ(broker_.getHttpProvider({makeAddress("a.test")}, {80}, renewed, shared).getCode(), 2000u);
    EXPECT_TRUE(shared);
    EXPECT_NE(renewed, http);
    for (const IConnectionSpecProviderPtr& old : {jedi, http, https}) {
        EXPECT_EQ(counting(old).stops, 1u);
    }
    // The lookup removes the value, so the rescan is not repeated.
    EXPECT_EQ(connectionInfo()->valueExists("ForceRescan").getCode(), QDStatus::eNo);

    IConnectionSpecProviderPtr again;
    ASSERT_EQ(broker_.getHttpProvider({makeAddress("a.test")}, {80}, again, shared).getCode(), 2000u);
    EXPECT_EQ(again, renewed);
    EXPECT_EQ(counting(renewed).stops, 0u);
    // Shutdown stops only the live singleton. The stop count of the old JEDI singleton stays at 1.
    broker_.shutdown();
    EXPECT_EQ(counting(renewed).stops, 1u);
    EXPECT_EQ(counting(jedi).stops, 1u);
}

// While forced, every HTTPS lookup makes a fresh started provider that is not shared and not kept.
// Once the force is lifted, the singleton comes back: 2 lookups × 2 cases + 1 singleton = 5 made
// by creator 106.
TEST_F(JSpecProviderBrokerLookupTest, ForcedLookupsGetANewStartedProviderNeverStored) {
    // Each case forces, then lifts its force.
    const struct {
        const char* name;
        std::function<void(uint32_t)> force;
    } cases[] = {
        {"customParam_ForceMultProv",
         [&](uint32_t on) {
             // An ASSERT inside the lambda returns only from the lambda. The loop carries on after
             // a failed set.
             ASSERT_EQ(config_->setParameter(IJInetParam::eForceMultProv, static_cast<int32_t>(on)).getCode(),
                       2000u);
         }},
        {"ForceVerify",
         [&](uint32_t on) { ASSERT_EQ(connectionInfo()->setUInt32("ForceVerify", on).getCode(), 2000u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.force(1);
        IConnectionSpecProviderPtr first;
        IConnectionSpecProviderPtr second;
        bool shared = true;
        ASSERT_EQ(broker_.getHttpsProvider({makeAddress("a.test")}, {443}, first, shared).getCode(), 2000u);
        EXPECT_FALSE(shared);
        ASSERT_EQ(broker_.getHttpsProvider({makeAddress("a.test")}, {443}, second, shared).getCode(), 2000u);
        EXPECT_FALSE(shared);
        EXPECT_NE(first, second);
        EXPECT_EQ(counting(first).starts, 1u);
        EXPECT_EQ(counting(second).starts, 1u);
        c.force(0);
    }
    IConnectionSpecProviderPtr singleton;
    bool shared = false;
    ASSERT_EQ(broker_.getHttpsProvider({makeAddress("a.test")}, {443}, singleton, shared).getCode(), 2000u);
    EXPECT_TRUE(shared);
    EXPECT_EQ(made(106), 5u);
}

// Creator 103 serves the UDP lookup. With refusing set it makes nothing, the lookup answers 2008,
// and the out value that held a provider is reset to null.
TEST_F(JSpecProviderBrokerLookupTest, SimpleLookupsAreNeverSharedNorStarted) {
    IConnectionSpecProviderPtr udp;
    IConnectionSpecProviderPtr cached;
    bool shared = true;
    ASSERT_EQ(broker_.getUdpProvider({makeAddress("a.test")}, {123}, udp, shared).getCode(), 2000u);
    EXPECT_FALSE(shared);
    EXPECT_EQ(counting(udp).starts, 0u);
    // A cached JEDI lookup takes a single address, so its provider targets exactly 1 address and
    // is never started.
    ASSERT_EQ(broker_.getJediCachedProvider(makeAddress("a.test"), {443}, cached).getCode(), 2000u);
    EXPECT_EQ(counting(cached).starts, 0u);
    EXPECT_EQ(counting(cached).targets().getAddressCount(), 1u);

    creators_[103]->refusing = true;
    EXPECT_EQ(broker_.getUdpProvider({makeAddress("a.test")}, {123}, udp, shared).getCode(), 2008u);
    EXPECT_EQ(udp, nullptr);
}

// When HTTP singleton creator 104 makes nothing, the lookup still succeeds. It returns an unshared
// provider from direct creator 105.
TEST_F(JSpecProviderBrokerLookupTest, ADetectingCreatorThatMakesNoneFallsBackToDirect) {
    creators_[104]->refusing = true;
    IConnectionSpecProviderPtr provider;
    bool shared = true;
    ASSERT_EQ(broker_.getHttpProvider({makeAddress("a.test")}, {80}, provider, shared).getCode(), 2000u);
    EXPECT_FALSE(shared);
    EXPECT_EQ(provider, creators_[105]->made().back());
}

// With only direct creator 107 registered, getHttpsProvider answers 2018. It clears both the out
// provider and the shared flag, even though they were set beforehand. getHttpsDirectProvider
// succeeds through 107.
TEST(JSpecProviderBroker, ADetectingLookupWithoutItsCreatorAnswers2018EvenWithTheDirectOne) {
    JSpecProviderBroker broker;
    ASSERT_EQ(broker.registerCreator(107, std::make_shared<JCountingSpecProviderCreator>(107)).getCode(),
              2000u);
    // Holds a provider beforehand, to show that the failed lookup clears it.
    IConnectionSpecProviderPtr provider = std::make_shared<JCountingSpecProviderCreator::Provider>();
    bool shared = true;
    EXPECT_EQ(broker.getHttpsProvider({makeAddress("a.test")}, {443}, provider, shared).getCode(), 2018u);
    EXPECT_EQ(provider, nullptr);
    EXPECT_FALSE(shared);
    EXPECT_EQ(broker.getHttpsDirectProvider({makeAddress("a.test")}, {443}, provider).getCode(), 2000u);
}

}  // namespace
}  // namespace sockets::jinet
