/*
 * Tests the simple providers through their creators. A fixture sets each provider up as the broker
 * does and asks it once. The cases check the connection spec or failure each kind gives, how
 * explicit connection specs are copied, explicit creators' port matching, and service ids. They
 * also cover cached providers released while waiting or set up after a broker shutdown. The store
 * caches a stored connection spec, so most answers arrive inside acquireSpec and need no
 * scheduler.
 */
#include "sockets/jinet/cda/JConnSpecProviderSimple.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JSpecProviderBroker.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;

// Keeps what it was answered.
class RecordingSimpleSpecListener : public IConnectionSpecListener {
public:
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override { specs.push_back(spec); }
    void handleSpecAcquireFailed(const QDResult& failure) override {
        failures.push_back(std::to_string(failure.getCode()) + " " + failure.getText());
    }

    std::vector<JConnectionSpecPtr> specs;
    std::vector<std::string> failures;
};

// Marks the connection spec as coming from CDA, so a handed spec's source shows whether it came
// from the store (eSourceCda) or was made by a direct provider (eSourceManual).
JConnectionSpecPtr specOf(uint32_t type, uint32_t protocol, uint16_t port) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = type;
    spec->protocol = protocol;
    spec->port = port;
    spec->resolveByName = true;
    spec->source = eSourceCda;
    return spec;
}

// A connection-spec store over this test's own settings; a stored connection spec is cached, so providers are
// answered inside their request.
class JConnSpecProviderSimpleTest : public ::testing::Test {
protected:
    // Ties the default store to the test's config; the case loop replaces the store and repeats
    // this step.
    void SetUp() override { store_->setConfig(config_.get()); }

    // A provider of creator set up as the broker does, then asked once.
    std::shared_ptr<RecordingSimpleSpecListener> ask(IConnectionSpecProviderCreator& creator,
                                                     const TPortList& ports) {
        const IConnectionSpecProviderPtr provider = creator.createProvider(ports);
        EXPECT_NE(provider, nullptr);
        auto client = std::make_shared<RecordingSimpleSpecListener>();
        // A creator may refuse the ports and return null; the client is then returned unanswered,
        // and the expectation above reports it.
        if (provider == nullptr) {
            return client;
        }
        // Config, store and ports are set before start, and acquireSpec comes last, so the
        // provider has everything when asked.
        provider->setConfig(config_.get());
        provider->setSpecStore(store_.get());
        provider->setPorts(ports);
        provider->start();
        // A null scheduler suffices because the answer comes inside the request.
        provider->acquireSpec(nullptr, client);
        return client;
    }

    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
};

TEST_F(JConnSpecProviderSimpleTest, AnswersInsideTheRequest) {
    const auto explicitSpec = specOf(eConnectionHttpProxy, eProtocolJedi, 563);
    explicitSpec->proxy = JProxyDescriptor(eProxyHttp, "proxy.test", 0, {}, 3128);
    // A case expects either a connection spec with the listed type, protocol, port and source or,
    // when failure is set, exactly that text and no connection spec.
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<IConnectionSpecProviderCreator>()> creator;
        TPortList ports;
        JConnectionSpecPtr stored;  // put in the store first, when set
        uint32_t type;
        uint32_t protocol;
        uint16_t port;
        uint32_t source;
        const char* failure;  // instead of a connection spec
    } cases[] = {
        {"JEDI direct",
         [] { return std::make_shared<JConnSpecProviderJediDirectCreator>(0); },
         {443, 80},
         nullptr,
         eConnectionDirect,
         eProtocolJedi,
         443,
         eSourceManual,
         nullptr},
        {"HTTPS direct",
         [] { return std::make_shared<JConnSpecProviderHttpsDirectCreator>(); },
         {8443},
         nullptr,
         eConnectionDirect,
         eProtocolHttps,
         8443,
         eSourceManual,
         nullptr},
        {"UDP direct without ports",
         [] { return std::make_shared<JConnSpecProviderUdpDirectCreator>(); },
         {},
         nullptr,
         0,
         0,
         0,
         0,
         "2008 No port"},
        {"JEDI explicit on 563",
         [&] { return std::make_shared<JConnSpecProviderJediExplicitCreator>(explicitSpec, 1); },
         {80, 563},
         nullptr,
         eConnectionHttpProxy,
         eProtocolJedi,
         563,
         eSourceCda,
         nullptr},
        {"cached on its port",
         [] { return std::make_shared<JConnSpecProviderJediCachedCreator>(0); },
         {80, 443},
         specOf(eConnectionSsl, eProtocolJedi, 443),
         eConnectionSsl,
         eProtocolJedi,
         443,
         eSourceCda,
         nullptr},
        {"cached on another port",
         [] { return std::make_shared<JConnSpecProviderJediCachedCreator>(0); },
         {443},
         specOf(eConnectionDirect, eProtocolJedi, 80),
         0,
         0,
         0,
         0,
         "2008 No ConnSpec for port"},
        {"UDP from an SSL JEDI spec",
         [] { return std::make_shared<JConnSpecProviderUdpFakeCreator>(); },
         {123},
         specOf(eConnectionSsl, eProtocolJedi, 443),
         eConnectionDirect,
         eProtocolUdp,
         123,
         eSourceCda,
         nullptr},
        {"UDP from a proxied JEDI spec",
         [] { return std::make_shared<JConnSpecProviderUdpFakeCreator>(); },
         {123},
         specOf(eConnectionHttpProxy, eProtocolJedi, 443),
         0,
         0,
         0,
         0,
         "2008 No direct connection"},
        {"UDP without ports",
         [] { return std::make_shared<JConnSpecProviderUdpFakeCreator>(); },
         {},
         specOf(eConnectionDirect, eProtocolJedi, 443),
         0,
         0,
         0,
         0,
         "2008 No port"},
    };
    // For example, JEDI direct with ports {443, 80} answers port 443, the first. Cached with a
    // stored port-80 connection spec asked for 443 fails with 2008. The UDP fake turns an SSL JEDI
    // connection spec into direct UDP on 123 but refuses a proxied one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case, so a connection spec stored for one case cannot answer another.
        store_ = std::make_shared<JConnectionSpecStore>();
        store_->setConfig(config_.get());
        if (c.stored != nullptr) {
            store_->storeSpec(c.stored);
        }
        const auto creator = c.creator();
        const auto client = ask(*creator, c.ports);
        if (c.failure != nullptr) {
            EXPECT_TRUE(client->specs.empty());
            EXPECT_EQ(client->failures, std::vector<std::string>{c.failure});
            continue;
        }
        // ASSERT ends the test before front() could read an empty vector.
        ASSERT_EQ(client->specs.size(), 1u);
        EXPECT_TRUE(client->failures.empty());
        const JConnectionSpec& spec = *client->specs.front();
        EXPECT_EQ(spec.type, c.type);
        EXPECT_EQ(spec.protocol, c.protocol);
        EXPECT_EQ(spec.port, c.port);
        EXPECT_EQ(spec.source, c.source);
    }
}

TEST_F(JConnSpecProviderSimpleTest, AnExplicitProviderHandsACopyOfTheSharedSpec) {
    const auto spec = specOf(eConnectionHttpProxy, eProtocolHttps, 443);
    spec->proxy = JProxyDescriptor(eProxyHttp, "proxy.test", 0, {}, 3128);
    JConnSpecProviderHttpsExplicitCreator creator(spec);
    EXPECT_EQ(creator.getServiceId(), 106u);
    const auto client = ask(creator, {443});
    ASSERT_EQ(client->specs.size(), 1u);
    // A different pointer carrying the same proxy host and port shows the provider hands a copy of
    // the creator's connection spec.
    EXPECT_NE(client->specs.front(), spec);
    EXPECT_STREQ(client->specs.front()->proxy.hostName.c_str(), "proxy.test");
    EXPECT_EQ(client->specs.front()->proxy.port, 3128u);
}

TEST(JConnSpecProviderCreatorsTest, ExplicitCreatorsServeOnlyTheSpecsPort) {
    const auto spec = specOf(eConnectionDirect, eProtocolJedi, 563);
    JConnSpecProviderJediExplicitDirectCreator creator(spec, 0);
    // Port 563 is in neither {443} nor the empty list, so no provider is made. {80, 563} contains
    // it and yields a provider holding the very connection spec given.
    EXPECT_EQ(creator.createProvider({443}), nullptr);
    EXPECT_EQ(creator.createProvider({}), nullptr);
    const auto provider =
        std::dynamic_pointer_cast<JConnSpecProviderExplicit>(creator.createProvider({80, 563}));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->getExplicitSpec(), spec);
}

TEST(JConnSpecProviderCreatorsTest, ReportTheirIdsAndMakeANewProviderEachCall) {
    const auto spec = specOf(eConnectionDirect, eProtocolHttp, 80);
    // Ids are not unique per creator: both UDP creators report 103, and the explicit cached and
    // direct creators share 101, 102, 105 and 107 with their plain counterparts.
    const std::vector<std::pair<std::shared_ptr<IConnectionSpecProviderCreator>, uint32_t>> creators{
        {std::make_shared<JConnSpecProviderJediCachedCreator>(0), 101},
        {std::make_shared<JConnSpecProviderJediDirectCreator>(0), 102},
        {std::make_shared<JConnSpecProviderUdpFakeCreator>(), 103},
        {std::make_shared<JConnSpecProviderUdpDirectCreator>(), 103},
        {std::make_shared<JConnSpecProviderHttpDirectCreator>(), 105},
        {std::make_shared<JConnSpecProviderHttpsDirectCreator>(), 107},
        {std::make_shared<JConnSpecProviderJediExplicitCreator>(spec, 0), 100},
        {std::make_shared<JConnSpecProviderJediExplicitCachedCreator>(spec, 0), 101},
        {std::make_shared<JConnSpecProviderJediExplicitDirectCreator>(spec, 0), 102},
        {std::make_shared<JConnSpecProviderHttpExplicitCreator>(spec), 104},
        {std::make_shared<JConnSpecProviderHttpExplicitDirectCreator>(spec), 105},
        {std::make_shared<JConnSpecProviderHttpsExplicitCreator>(spec), 106},
        {std::make_shared<JConnSpecProviderHttpsExplicitDirectCreator>(spec), 107},
    };
    for (const auto& [creator, id] : creators) {
        SCOPED_TRACE(id);
        EXPECT_EQ(creator->getServiceId(), id);
        const IConnectionSpecProviderPtr first = creator->createProvider({80});
        const IConnectionSpecProviderPtr second = creator->createProvider({80});
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Two calls with the same ports give distinct providers, and each has a spec compiler.
        EXPECT_NE(first, second);
        EXPECT_NE(first->getSpecCompiler(), nullptr);
    }
}

// Signals each answer.
class SignallingSpecListener : public RecordingSimpleSpecListener {
public:
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override {
        RecordingSimpleSpecListener::handleSpecAcquired(spec);
        // The connection spec is recorded before the signal is set, so it is already there when
        // the waiting thread wakes.
        answered.set();
    }

    JTestSignal answered;
};

// A cached provider waits in the store for a connection spec of its protocol; released while waiting, it is
// never called: the connection spec stored later reaches only the provider still held.
TEST_F(JConnSpecProviderSimpleTest, ACachedProviderReleasedWhileWaitingIsNeverCalled) {
    // A real scheduler thread is needed here: the fresh store is empty, so the cached providers
    // wait instead of answering inside the request.
    JTestDriver client("cached-client");
    client.start();
    auto provider = JConnSpecProviderJediCachedCreator(0).createProvider({443});
    provider->setSpecStore(store_.get());
    provider->setPorts({443});
    const auto listener = std::make_shared<RecordingSimpleSpecListener>();
    auto kept = std::make_shared<SignallingSpecListener>();
    auto keptProvider = JConnSpecProviderJediCachedCreator(0).createProvider({443});
    keptProvider->setSpecStore(store_.get());
    keptProvider->setPorts({443});
    // Both providers ask on the scheduler thread, then the first is released while its request is
    // still open.
    client.run([&](IScheduler* scheduler) {
        provider->acquireSpec(scheduler, listener);
        keptProvider->acquireSpec(scheduler, kept);
        provider.reset();
    });
    // Storing from the test thread answers the waiting providers; only keptProvider is still held.
    store_->storeSpec(specOf(eConnectionDirect, eProtocolJedi, 443));
    // The kept answer is awaited before stopping, so the empty released listener is checked only
    // after the store has answered.
    ASSERT_TRUE(kept->answered.wait());
    client.stop();
    EXPECT_TRUE(listener->specs.empty());
    EXPECT_EQ(kept->specs.size(), 1u);
}

// A broker shut down hands the providers it still sets up no store: the cached providers refuse
// the request with 2035 instead of reaching for it, and a withdrawal does nothing.
TEST_F(JConnSpecProviderSimpleTest, ACachedProviderSetUpAfterShutdownRefusesTheRequest) {
    JSpecProviderBroker broker;
    ASSERT_EQ(broker.registerCreator(101, std::make_shared<JConnSpecProviderJediCachedCreator>(0)).getCode(),
              2000u);
    ASSERT_EQ(broker.registerCreator(103, std::make_shared<JConnSpecProviderUdpFakeCreator>()).getCode(),
              2000u);
    broker.setConfig(config_.get());
    broker.setSpecStore(store_.get());
    // The store already holds a connection spec before shutdown, so store contents cannot account
    // for the refusals.
    store_->storeSpec(specOf(eConnectionDirect, eProtocolJedi, 443));
    broker.shutdown();

    IConnectionSpecProviderPtr cached;
    IConnectionSpecProviderPtr udp;
    // shared is an out-parameter of getUdpProvider; its value is not checked.
    bool shared = true;
    const auto address = std::make_shared<JAddress>(nullptr, QDString("a.test"), 0, jscheduler::IPV6{});
    // The getters still return providers after shutdown; the refusal shows only when one is asked.
    ASSERT_EQ(broker.getJediCachedProvider(address, {443}, cached).getCode(), 2000u);
    ASSERT_EQ(broker.getUdpProvider({address}, {123}, udp, shared).getCode(), 2000u);
    for (const IConnectionSpecProviderPtr& provider : {cached, udp}) {
        const auto client = std::make_shared<RecordingSimpleSpecListener>();
        provider->acquireSpec(nullptr, client);
        // A cancel after the refusal must add nothing, which the single-failure check confirms.
        provider->cancelAcquire(nullptr, client.get());
        EXPECT_TRUE(client->specs.empty());
        ASSERT_EQ(client->failures.size(), 1u);
        // rfind at position 0 checks that the text starts with the code and a space, as the
        // recording listener writes it.
        EXPECT_EQ(client->failures.front().rfind("2035 ", 0), 0u) << client->failures.front();
    }
}

}  // namespace
}  // namespace sockets::jinet
