/*
 * Tests the entry points one behaviour at a time: the user count and lifetime of the container,
 * instance ids, the default installer set and the services it installs, parameters and registry
 * information, auxiliary creators, the creation entry points, the text helpers, the statistics
 * line, and the proxy and manual-spec paths of the connection-spec store. Most tests run under
 * JInetInterfaceInitialisedTest, which holds one user for the length of the test. Tests about the
 * lifetime itself start from JInetInterfaceTest and call initialize and shutdown themselves. The
 * text and statistics tests need no container and use plain TEST.
 */
#include "sockets/jinet/interface/JInetInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/address/JAddressResolverInstaller.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JAuthProviderInstaller.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JConnSpecMonitorInstaller.h"
#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JFakeSslConnectorFactory.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetConfigInstaller.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/JSslInstaller.h"
#include "sockets/jinet/interface/testing/JRecordingServices.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

namespace api = JInetInterface;

// Settings of this test's own, since the default set loads the stored proxy credentials.
class JInetInterfaceTest : public ::testing::Test {
protected:
    // As a member it is built before a derived SetUp calls initialize and destroyed after TearDown
    // calls shutdown, so it covers the whole life of the container.
    testing::JTempSettings settings_;
};

// Each test between one initialize and one shutdown of its own.
class JInetInterfaceInitialisedTest : public JInetInterfaceTest {
protected:
    void SetUp() override { api::initialize(); }
    void TearDown() override { api::shutdown(); }
};

// Two initializes make the count 2; the first shutdown brings it to 1 and keeps the container; the
// second brings it to 0 and releases it.
TEST_F(JInetInterfaceTest, TheLastShutdownReleasesTheContainerAndANewOneStartsAfresh) {
    api::initialize();
    api::initialize();
    api::createInstance(3, std::make_shared<JInetConfig>());
    int32_t id = 0;
    // New ids count down from -1 whatever value id held before the call.
    api::createInstanceWithNewId(id);
    EXPECT_EQ(id, -1);
    api::createInstanceWithNewId(id);
    EXPECT_EQ(id, -2);

    api::shutdown();
    // This reference keeps instance 3 alive past the release of the container below.
    const std::shared_ptr<IJInetServiceHost> kept = api::getInstance(3);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(api::getInstance(-2), nullptr);

    api::shutdown();
    EXPECT_EQ(api::getInstance(3), nullptr);
    // Once the container is gone, calls answer 2008.
    EXPECT_EQ(api::installService(3, std::make_shared<JInetConfig>()).getCode(), 2008u);
    // An instance somebody still holds outlives the container.
    EXPECT_NE(kept->getService(401), nullptr);

    // A new container holds none of the old instances, and its new ids start again at -1.
    api::initialize();
    EXPECT_EQ(api::getInstance(3), nullptr);
    api::createInstanceWithNewId(id);
    EXPECT_EQ(id, -1);
    api::shutdown();
}

TEST_F(JInetInterfaceTest, BeforeInitialiseNothingIsThere) {
    int32_t id = 5;
    api::createInstanceWithNewId(id);
    // With no container the id is left untouched.
    EXPECT_EQ(id, 5);
    api::createInstance(0, std::make_shared<JInetConfig>());
    EXPECT_EQ(api::getInstance(0), nullptr);
    EXPECT_EQ(api::getService(0, 401), nullptr);
    EXPECT_EQ(api::getParams(0), nullptr);
    EXPECT_EQ(api::installService(0, std::make_shared<JInetConfig>()).getCode(), 2008u);
    // Destroying with no container does nothing and does not fail.
    api::destroyInstance(0);
}

TEST_F(JInetInterfaceInitialisedTest, ANegativeIdIsOnlyFoundNeverMade) {
    int32_t id = 0;
    api::createInstanceWithNewId(id);
    ASSERT_EQ(id, -1);
    const auto config = std::make_shared<JInetConfig>();
    // Installing into a negative id that already exists works.
    api::createInstance(-1, config);
    EXPECT_EQ(api::getService(-1, 401), config);

    // Id -2 was never made, and a negative id is only looked up, so nothing is created.
    api::createInstance(-2, std::make_shared<JInetConfig>());
    EXPECT_EQ(api::getInstance(-2), nullptr);
    // A null service still creates instance 0, since its id is not negative.
    api::createInstance(0, nullptr);
    EXPECT_NE(api::getInstance(0), nullptr);
}

TEST_F(JInetInterfaceInitialisedTest, DestroyingForgetsTheInstance) {
    // Destroying an id that does not exist is harmless.
    api::destroyInstance(42);
    api::createInstance(42, std::make_shared<JInetConfig>());
    const std::shared_ptr<IJInetServiceHost> held = api::getInstance(42);
    ASSERT_NE(held, nullptr);

    api::destroyInstance(42);

    EXPECT_EQ(api::getInstance(42), nullptr);
    // The reference still held keeps the instance and its services usable.
    EXPECT_NE(held->getService(401), nullptr);
    api::createInstance(42, nullptr);
    // A new instance under the same id is a different object.
    EXPECT_NE(api::getInstance(42), held);
}

TEST_F(JInetInterfaceInitialisedTest, TheDefaultSetHoldsTheBasicServicesInOrder) {
    const JSimpleServiceInstallerPtr installer = api::createDefaultInstaller();
    ASSERT_NE(installer, nullptr);
    // The list in order, as a recording host sees it.
    class ListingHost : public IJInetServiceHost {
    public:
        // Records every service in order and reports success, so each entry of the set reaches the
        // list.
        QDResult installService(const IJInetServicePtr& service) override {
            listed.push_back(service);
            return QDError::eNoError;
        }
        IJInetServicePtr getService(uint32_t /*id*/) override { return nullptr; }
        std::vector<IJInetServicePtr> listed;
    } host;
    // The set installs all its entries through this one call.
    ASSERT_EQ(installer->install(&host).getCode(), 2000u);

    // Seven entries, in the order the header gives.
    ASSERT_EQ(host.listed.size(), 7u);
    EXPECT_NE(std::dynamic_pointer_cast<JInetConfigInstaller>(host.listed[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<JInetPersistentRegistryStorage>(host.listed[1]), nullptr);
    const auto product = std::dynamic_pointer_cast<JInetProductConfig>(host.listed[2]);
    EXPECT_NE(std::dynamic_pointer_cast<JConnSpecStoreInstaller>(host.listed[3]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<JAuthProviderInstaller>(host.listed[4]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<JConnSpecMonitorInstaller>(host.listed[5]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<JAddressResolverInstaller>(host.listed[6]), nullptr);
    // Checked here, after the type checks, and before product is dereferenced.
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->getStorageScope(), 1u);
    EXPECT_EQ(product->getSecondaryScope(), 1u);
    EXPECT_STREQ(product->getRegistryPath().c_str(), "Software/Vantor/TestProduct");
    EXPECT_STREQ(product->getOldRegistryPath().c_str(), "Software/Vantor/TestProduct_old");
    EXPECT_STREQ(product->getWebAddress().c_str(), "https://www.vantor.com");
    EXPECT_FALSE(product->getSwitchA());
    EXPECT_TRUE(product->getSwitchB());
}

// The second run finds the configuration (the installer succeeds without change) and stops at the
// persistent storage.
TEST_F(JInetInterfaceInitialisedTest, TheDefaultSetRunTwiceStopsAtTheStorage) {
    const JSimpleServiceInstallerPtr installer = api::createDefaultInstaller();
    const auto ownProduct =
        std::make_shared<JInetProductConfig>(1, 2, "Software/Vantor/OwnProduct", "", "", true, false);
    // Replaces the test product's configuration in the set before the set is installed.
    ASSERT_EQ(installer->addService(ownProduct).getCode(), 2000u);
    api::createInstance(7, installer);
    // Services the set leaves behind: 401 is the configuration, 402 the authentication provider,
    // 404 the connection-spec store.
    const uint32_t ids[] = {401, 402, 404, 405, 406, 408};
    std::vector<IJInetServicePtr> installed;
    for (const uint32_t id : ids) {
        installed.push_back(api::getService(7, id));
        EXPECT_NE(installed.back(), nullptr) << id;
    }
    EXPECT_EQ(api::getService(7, 202), ownProduct);
    QDString path;
    uint32_t scope = 0;
    api::getRegistryInfo(7, path, scope);
    EXPECT_STREQ(path.c_str(), "Software/Vantor/OwnProduct");
    EXPECT_EQ(scope, 1u);

    // The result of createInstance is not returned, so the second run is repeated through
    // installService to see its code, 2009.
    api::createInstance(7, api::createDefaultInstaller());
    EXPECT_EQ(api::installService(7, api::createDefaultInstaller()).getCode(), 2009u);

    // Neither second run replaced any service installed by the first.
    for (size_t i = 0; i < installed.size(); ++i) {
        EXPECT_EQ(api::getService(7, ids[i]), installed[i]) << ids[i];
    }
    EXPECT_EQ(api::getService(7, 202), ownProduct);
}

// Connections keep the authentication provider after their instance has gone; its credentials store
// then writes nothing through the configuration that went with the instance.
TEST_F(JInetInterfaceInitialisedTest, TheProviderOutlivesItsInstanceWithoutItsConfiguration) {
    api::createInstance(12, api::createDefaultInstaller());
    const auto provider = std::dynamic_pointer_cast<JAuthProvider>(api::getService(12, 402));
    ASSERT_NE(provider, nullptr);

    api::destroyInstance(12);
    // The store has no configuration left to write through once the instance is gone.
    provider->getCredentialsStore()->invalidateCredentials(JCredentialsKey("Basic", "corp"),
                                                           JCredentialsKey());

    QDString data;
    // The entry under the test product's path with scope 1: reading it gives 2008, so nothing was
    // written.
    QDClearEntry authInfo("Software/Vantor/TestProduct/AuthInfo", 1);
    EXPECT_EQ(authInfo.getString("Data", data, "").getCode(), 2008u);
}

TEST_F(JInetInterfaceInitialisedTest, TheParametersAreTheConfigurations) {
    api::createInstance(0, api::createDefaultInstaller());
    IJInetParam* const params = api::getParams(0);
    ASSERT_NE(params, nullptr);
    // The parameter object is the configuration service itself, not a copy.
    EXPECT_EQ(params, static_cast<IJInetParam*>(
                          std::static_pointer_cast<JInetConfig>(api::getService(0, 401)).get()));
    EXPECT_EQ(params->setParameter(IJInetParam::eUseHttp10, "On").getCode(), 2000u);
    EXPECT_EQ(params->getParameter(IJInetParam::eUseHttp10), 1);

    EXPECT_EQ(api::getParams(1), nullptr);
    // Both outputs start with other values, so the empty string and the 0 prove they are
    // overwritten.
    QDString path("stale");
    uint32_t scope = 7;
    api::getRegistryInfo(1, path, scope);
    EXPECT_STREQ(path.c_str(), "");
    EXPECT_EQ(scope, 0u);
    // Both start as true, so reading them back false proves they are written.
    bool first = true;
    bool second = true;
    api::getReservedFlags(0, first, second);
    EXPECT_FALSE(first || second);
}

TEST_F(JInetInterfaceInitialisedTest, AuxiliaryObjectsComeFromTheInstancesCreators) {
    const auto events = std::make_shared<testing::JEventList>();
    std::shared_ptr<void> object;
    // Instance 9 does not exist yet, so the answer is 2008, not 2018.
    EXPECT_EQ(api::createAuxObject116(9, object).getCode(), 2008u);
    api::createInstance(9, std::make_shared<testing::JRecordingAuxCreator>(118, events));
    api::createInstance(9, std::make_shared<testing::JRecordingAuxCreator>(119, events));
    // Only creators for 118 and 119 are installed, so 116 and 117 answer 2018.
    EXPECT_EQ(api::createAuxObject116(9, object).getCode(), 2018u);
    EXPECT_EQ(api::createAuxObject117(9, object).getCode(), 2018u);

    ASSERT_EQ(api::createAuxObject118(9, object).getCode(), 2000u);
    // Each recording creator's object holds the number it was made with.
    EXPECT_EQ(*std::static_pointer_cast<uint32_t>(object), 118u);
    ASSERT_EQ(api::createAuxObject119(9, object).getCode(), 2000u);
    EXPECT_EQ(*std::static_pointer_cast<uint32_t>(object), 119u);
}

TEST_F(JInetInterfaceTest, TheCreationEntryPointsMakeNewObjects) {
    EXPECT_EQ(api::createNullService(), nullptr);
    const IJInetServicePtr first = api::createSslInstaller();
    EXPECT_NE(std::dynamic_pointer_cast<JSslInstaller>(first), nullptr);
    // Each call makes a new object, so two calls never return the same pointer.
    EXPECT_NE(api::createSslInstaller(), first);
    EXPECT_NE(api::createDefaultInstaller(), api::createDefaultInstaller());
    const IJInetServicePtr host = api::createConnSpecMonitorHost();
    EXPECT_NE(std::dynamic_pointer_cast<JConnSpecMonitorHost>(host), nullptr);
    EXPECT_EQ(host->getServiceId(), 405u);
    EXPECT_NE(api::createConnSpecMonitorHost(), host);
    const IJInetServicePtr factory = api::createFakeSslConnectorFactory();
    EXPECT_NE(std::dynamic_pointer_cast<JFakeSslConnectorFactory>(factory), nullptr);
    EXPECT_EQ(factory->getServiceId(), 121u);
    EXPECT_NE(api::createFakeSslConnectorFactory(), factory);
}

// The imitation-TLS factory goes to the configuration of the instance it is installed into.
TEST_F(JInetInterfaceInitialisedTest, TheFakeSslFactoryIsKeptByTheConfiguration) {
    api::createInstance(0, api::createDefaultInstaller());
    const IJInetServicePtr factory = api::createFakeSslConnectorFactory();
    // The factory goes to the instance's configuration, where it is found below.
    ASSERT_EQ(api::installService(0, factory).getCode(), 2000u);
    const auto config = std::static_pointer_cast<JInetConfig>(api::getService(0, 401));
    EXPECT_EQ(config->getFakeSslConnectorFactory(), factory);
    // A second factory is refused with 2009, and the first one stays.
    EXPECT_EQ(api::installService(0, api::createFakeSslConnectorFactory()).getCode(), 2009u);
}

TEST(JInetInterfaceText, JoinsListsWithCommas) {
    EXPECT_STREQ(api::joinStrings({}).c_str(), "");
    EXPECT_STREQ(api::joinStrings({"a"}).c_str(), "a");
    // Empty items are kept and no blanks are added: "a", "" and "b c" give "a,,b c".
    EXPECT_STREQ(api::joinStrings({"a", "", "b c"}).c_str(), "a,,b c");
    EXPECT_STREQ(api::joinPorts({}).c_str(), "");
    EXPECT_STREQ(api::joinPorts({80, 443}).c_str(), "80,443");
}

TEST(JInetInterfaceText, SplitsAddressesAtBlanksCommasAndSemicolons) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a, b;;c", {"a", "b", "c"}},
        {"", {}},
        {" ;, ", {}},
        {"10.0.0.1 server.example.com", {"10.0.0.1", "server.example.com"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale entry shows that the list is replaced, also when the text has no tokens.
        TAddressList list = {"stale"};
        api::splitAddresses(c.text, list);
        std::vector<std::string> tokens;
        for (const QDString& token : list) {
            tokens.emplace_back(token.c_str());
        }
        EXPECT_EQ(tokens, c.tokens);
    }
}

// Reading stops at the first token that is no port, the failure logged at debug level.
TEST(JInetInterfaceText, SplitsPortsUpToTheFirstThatIsNoPort) {
    const struct {
        const char* text;
        TPortList ports;
        const char* failure;  // the logged token; null: nothing logged
    } cases[] = {
        {"80,443", {80, 443}, nullptr},
        {"80,x,443", {80}, "String \"x\" not a number"},
        {"12ab;1", {12, 1}, nullptr},
        {"443 70000 80", {443}, "String \"70000\" not a port number"},
        {"-1", {}, "String \"-1\" not a port number"},
        {"0", {}, "String \"0\" not a port number"},
        {"65535", {65535}, nullptr},
        {"", {}, nullptr},
    };
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // The failures are logged at debug level, so nothing would be captured without this.
    QDLogger::setDebugEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        // The stale port shows that the list is replaced, also for the empty text.
        TPortList ports = {1};

        api::splitPorts(c.text, ports);

        EXPECT_EQ(ports, c.ports);
        if (c.failure == nullptr) {
            EXPECT_TRUE(log.records().empty());
            continue;
        }
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].level, 0);
        EXPECT_NE(log.records()[0].message.find(c.failure), std::string::npos) << log.records()[0].message;
        EXPECT_NE(log.records()[0].message.find("Error returned"), std::string::npos)
            << log.records()[0].message;
    }
    // The flag is process-wide; turning it off again keeps it from affecting later tests.
    QDLogger::setDebugEnabled(false);
}

TEST(JInetInterfaceStats, ReportsTheProcessRecord) {
    const std::string report = api::getCdaStats().c_str();
    EXPECT_EQ(report, JCdaStats::process().getReport().c_str());
    // Checks that the report starts with the fixed leading text of its format.
    EXPECT_EQ(report.rfind("m1W0.0.0.0T0_v0.0.0V0p0.0S", 0), 0u) << report;
}

}  // namespace
}  // namespace sockets::jinet

namespace sockets::jinet {
namespace {

// A spec of protocol through the proxy at 10.1.2.3:8080, or direct without one.
JConnectionSpecPtr currentSpec(uint32_t protocol, bool proxied) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->protocol = protocol;
    spec->port = 443;
    spec->type = proxied ? eConnectionHttpProxy : eConnectionDirect;
    if (proxied) {
        // The address is given as a number and as a name, so the IPv4 value below comes from the
        // descriptor.
        spec->proxy = JProxyDescriptor(eProxyHttp, "proxy.example.com", 0x0302010A, {}, 8080);
    }
    return spec;
}

TEST_F(JInetInterfaceInitialisedTest, CurrentProxiesComeFromTheStoresSpecs) {
    api::createInstance(0, api::createDefaultInstaller());
    // The store holds no spec yet, so the stale entry is removed and the list is empty.
    TCurrentProxyList list = {JCurrentProxy()};
    api::getCurrentProxies(0, false, list);
    EXPECT_TRUE(list.empty());
    const auto store = std::static_pointer_cast<JConnectionSpecStore>(api::getService(0, 404));
    ASSERT_NE(store, nullptr);
    // HTTPS is stored before HTTP, but the list follows the protocol order of the header, so HTTP
    // (0) comes first and HTTPS (3) second.
    store->storeSpec(currentSpec(eProtocolHttps, true));
    store->storeSpec(currentSpec(eProtocolHttp, false));

    const struct {
        bool masked;
        uint32_t address;
        uint16_t port;
    } cases[] = {{false, 0x0302010A, 8080}, {true, 0x0302010A ^ JCurrentProxy::kAddressMask, 8080 ^ 0xC3A5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masked);
        api::getCurrentProxies(0, c.masked, list);
        ASSERT_EQ(list.size(), 2u);
        // The direct spec has no proxy: its zeros stay zeros, masked or not.
        EXPECT_EQ(list[0].protocol, 0u);
        // The direct spec reports type 1 and the proxied one type 2.
        EXPECT_EQ(list[0].type, 1u);
        EXPECT_EQ(list[0].proxyIpv4, 0u);
        EXPECT_EQ(list[0].proxyPort, 0u);
        EXPECT_EQ(list[1].protocol, 3u);
        EXPECT_EQ(list[1].type, 2u);
        EXPECT_EQ(list[1].proxyIpv4, c.address);
        EXPECT_EQ(list[1].proxyPort, c.port);
    }
    // Instance 1 has no store, so the list becomes empty.
    api::getCurrentProxies(1, false, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(JInetInterfaceInitialisedTest, AManualSpecIsSavedByTheStore) {
    ConnectionSpec spec;
    spec.type = eConnectionDirect;
    spec.protocol = eProtocolJedi;
    spec.port = 5061;
    EXPECT_EQ(api::saveManualSpec(0, spec).getCode(), 2008u);
    api::createInstance(0, std::make_shared<JInetConfig>());
    // A configuration alone has no connection-spec store, so the answer is still 2008.
    EXPECT_EQ(api::saveManualSpec(0, spec).getCode(), 2008u);
    api::createInstance(0, api::createDefaultInstaller());

    EXPECT_EQ(api::saveManualSpec(0, spec).getCode(), 2000u);
    spec.protocol = 7;
    // Protocol 7 is above 3, so the store is never asked and the answer is 2005.
    EXPECT_EQ(api::saveManualSpec(0, spec).getCode(), 2005u);
    // A proxy address with user information is refused, the saved item left as it was.
    spec.protocol = eProtocolJedi;
    spec.type = eConnectionHttpProxy;
    spec.proxyKind = eProxyHttp;
    spec.proxyHost = "u:p@127.0.0.1";
    spec.proxyPort = 3128;
    // The "@" in the proxy host gives 2017.
    EXPECT_EQ(api::saveManualSpec(0, spec).getCode(), 2017u);

    JPersistSpec read;
    const auto store = std::static_pointer_cast<JConnectionSpecStore>(api::getService(0, 404));
    ASSERT_TRUE(store->readManualSpec(eProtocolJedi, read));
    // The spec saved first, with port 5061, is still the manual entry for JEDI.
    EXPECT_EQ(read.port, 5061u);
}

}  // namespace
}  // namespace sockets::jinet
