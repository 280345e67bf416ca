/*
 * Checks JInetInstance's routing, refusal codes, wiring and teardown order, and
 * JInetInstallableServiceBase's log lines, using recording fakes that append text events to a
 * shared JEventList. Most tests build a fresh instance, install services in a chosen order and
 * compare result codes, getService answers and recorded events. The installer tests attach a
 * QDLogCapture in SetUp and compare the captured level and message of each line. Service classes
 * are picked by id through serviceFor, so one table can drive every route.
 */
#include "sockets/jinet/interface/JInetInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"
#include "sockets/jinet/interface/testing/JRecordingConnSpecMonitor.h"
#include "sockets/jinet/interface/testing/JRecordingServices.h"
#include "sockets/jinet/interface/testing/JSpecProviderBrokerTestPeer.h"

namespace sockets::jinet {
namespace {

using testing::JEventList;
using testing::JEventListPtr;
using PlainService = testing::JPlainService;

// A TLS connector factory under either of the two ids.
class IdleSslFactory : public ISslConnectorFactory {
public:
    // The same class stands in for both TLS ids, so the test can tell the fake and the real setter
    // apart by id alone.
    explicit IdleSslFactory(uint32_t id) : id_(id) {}
    uint32_t getServiceId() const override { return id_; }
    QDResult createConnectorStage(const QDMemBlock& /*serverId*/, const QDString& /*hostName*/,
                                  JConnectorStageBasePtr& out) override {
        out.reset();
        // It never builds a stage. Only its installation and its place in the configuration are
        // tested.
        return QDError::eNotImplemented;
    }

private:
    uint32_t id_;
};

class NullMonitorFactory : public ISocketIoMonitorFactory {
public:
    // Id 301 is the configuration's IO monitor factory slot, so this goes through
    // installIntoConfig.
    uint32_t getServiceId() const override { return 301; }
    std::shared_ptr<jscheduler::ISocketIoMonitor> createIoMonitor() override { return nullptr; }
};

// An installer that puts its services into the host through the base's installing operation.
class ListInstaller : public JInetInstallableServiceBase {
public:
    ListInstaller(std::vector<IJInetServicePtr> services, std::vector<std::string> names)
        : services_(std::move(services)), names_(std::move(names)) {}

    // It records every host it is run with, then stops at the first failing service and returns
    // that result unchanged. names_ must be at least as long as services_.
    QDResult install(IJInetServiceHost* host) override {
        hosts.push_back(host);
        for (size_t i = 0; i < services_.size(); ++i) {
            QD_RETURN_IF_ERROR(installService(host, services_[i], names_[i].c_str()));
        }
        return QDError::eNoError;
    }

    std::vector<IJInetServiceHost*> hosts;

private:
    std::vector<IJInetServicePtr> services_;
    std::vector<std::string> names_;
};

std::shared_ptr<JInetProductConfig> testProduct() {
    // The first of the two paths and the scope of 1 are what the registry-info test later expects
    // to read back.
    return std::make_shared<JInetProductConfig>(1, 1, "Software/Vantor/TestProduct",
                                                "Software/Vantor/TestProduct_old", "https://www.example.com",
                                                false, true);
}

TEST(JInetInstance, RefusesNullServicesAndIdsWithoutASlot) {
    JInetInstance instance;
    // Null is refused with 2002. The loop then tries ids that no slot, configuration, creator
    // range or broker claims, each ending at installCreator's 2018.
    EXPECT_EQ(instance.installService(nullptr).getCode(), 2002u);
    for (const uint32_t id : {1u, 250u, 350u, 409u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(instance.installService(std::make_shared<PlainService>(id)).getCode(), 2018u);
        EXPECT_EQ(instance.getService(id), nullptr);
    }
}

TEST(JInetInstance, KeepsTheFirstConfiguration) {
    JInetInstance instance;
    const auto first = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(first).getCode(), 2000u);
    // The second configuration is refused with 2009, and the first stays, as the next line checks.
    EXPECT_EQ(instance.installService(std::make_shared<JInetConfig>()).getCode(), 2009u);
    EXPECT_EQ(instance.getService(401), first);
    // An id claimed by a service of another class is refused, not taken for the class.
    JInetInstance other;
    // Run on a fresh instance so that the class check is reached without a configuration already
    // filling the slot.
    EXPECT_EQ(other.installService(std::make_shared<PlainService>(401)).getCode(), 2005u);
    EXPECT_EQ(other.getService(401), nullptr);
}

TEST(JInetInstance, TheConfigurationsServicesNeedAConfigurationAndFillEachSlotOnce) {
    const std::vector<IJInetServicePtr> services = {testProduct(),
                                                    std::make_shared<JInetPersistentRegistryStorage>(),
                                                    std::make_shared<NullMonitorFactory>(),
                                                    std::make_shared<JAddressResolver>(),
                                                    std::make_shared<IdleSslFactory>(121),
                                                    std::make_shared<IdleSslFactory>(122)};
    JInetInstance instance;
    for (const IJInetServicePtr& service : services) {
        SCOPED_TRACE(service->getServiceId());
        // Without a configuration every one of these gets 2008 and nothing is kept. getService
        // also answers empty, because the configuration is asked last and it is absent.
        EXPECT_EQ(instance.installService(service).getCode(), 2008u);
        EXPECT_EQ(instance.getService(service->getServiceId()), nullptr);
    }

    const auto config = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    // A new configuration starts with neither TLS factory, so the later checks show that
    // installation is what set them.
    EXPECT_FALSE(config->hasFakeSslConnectorFactory());
    EXPECT_FALSE(config->hasSslConnectorFactory());
    for (const IJInetServicePtr& service : services) {
        SCOPED_TRACE(service->getServiceId());
        EXPECT_EQ(instance.installService(service).getCode(), 2000u);
        EXPECT_EQ(instance.getService(service->getServiceId()), service);
        // Reinstalling the same object gives 2009 from the configuration's setter. Another class
        // under the same id gives 2005 from the cast, before any setter runs.
        EXPECT_EQ(instance.installService(service).getCode(), 2009u);
        EXPECT_EQ(instance.installService(std::make_shared<PlainService>(service->getServiceId())).getCode(),
                  2005u);
    }
    EXPECT_EQ(config->getProductConfig(), services[0]);
    EXPECT_EQ(config->getPersistentStorage(), services[1]);
    EXPECT_EQ(config->getIoMonitorFactory(), services[2]);
    EXPECT_EQ(config->getAddressResolver(), services[3]);
    EXPECT_EQ(config->getFakeSslConnectorFactory(), services[4]);
    EXPECT_EQ(config->getSslConnectorFactory(), services[5]);
    EXPECT_TRUE(config->hasFakeSslConnectorFactory());
    EXPECT_TRUE(config->hasSslConnectorFactory());
}

// A new service of the class id stands for, recording into events where it can.
IJInetServicePtr serviceFor(uint32_t id, const JEventListPtr& events) {
    // The ids map to their routes: 300 credentials UI, 401 configuration, 402 recording provider,
    // 302 monitor, 404 store, 405 monitor host, 406 and 407 configuration-held services, 100 to
    // 107 spec-provider creators, 108 to 115 provider creators, 116 to 119 auxiliary creators. Any
    // other id gets a plain service.
    if (id == 300) {
        return std::make_shared<testing::JScriptedCredentialsUiService>(events);
    }
    if (id == 401) {
        return std::make_shared<JInetConfig>();
    }
    if (id == 402) {
        return testing::recordingAuthProvider(events);
    }
    if (id == 302) {
        return std::make_shared<testing::JRecordingConnSpecMonitor>();
    }
    if (id == 404) {
        return std::make_shared<JConnectionSpecStore>();
    }
    if (id == 405) {
        return std::make_shared<JConnSpecMonitorHost>();
    }
    if (id == 407) {
        return std::make_shared<testing::JFakeLinkMonitor>();
    }
    if (id == 406) {
        return std::make_shared<JInetPersistentRegistryStorage>();
    }
    if (id >= 100 && id <= 107) {
        return std::make_shared<testing::JIdleSpecProviderCreator>(id);
    }
    if (id >= 108 && id <= 115) {
        return std::make_shared<testing::JRecordingProviderCreator>(id, events);
    }
    if (id >= 116 && id <= 119) {
        return std::make_shared<testing::JRecordingAuxCreator>(id, events);
    }
    return std::make_shared<PlainService>(id);
}

// One installation into an instance that holds the services installed before, in that order.
TEST(JInetInstance, RoutesEachIdToItsSlot) {
    const struct {
        std::vector<uint32_t> before;
        uint32_t id;
        uint32_t code;
    } cases[] = {
        {{}, 250, 2018},    {{}, 350, 2018},    {{}, 99, 2018},          {{}, 120, 2018},
        {{}, 123, 2018},    {{}, 201, 2018},    {{}, 203, 2018},         {{}, 299, 2018},
        {{}, 303, 2018},    {{}, 399, 2018},    {{}, 409, 2018},         {{}, 406, 2008},
        {{401}, 406, 2000}, {{401}, 401, 2009}, {{401, 402}, 402, 2009}, {{}, 402, 2000},
        {{}, 302, 2008},    {{405}, 302, 2000}, {{405, 302}, 302, 2009}, {{}, 300, 2000},
        {{300}, 300, 2009}, {{}, 400, 2000},    {{400}, 400, 2009},      {{}, 403, 2000},
        {{403}, 403, 2009}, {{}, 404, 2000},    {{404}, 404, 2009},      {{}, 405, 2000},
        {{405}, 405, 2009}, {{}, 108, 2000},    {{108}, 108, 2009},      {{}, 115, 2000},
        {{}, 116, 2000},    {{116}, 116, 2009}, {{}, 119, 2000},         {{119}, 119, 2009},
        {{}, 407, 2008},    {{401}, 407, 2000}, {{401, 407}, 407, 2009}, {{}, 100, 2000},
        {{}, 103, 2000},    {{}, 107, 2000},    {{107}, 107, 2009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " then " + std::to_string(c.id));
        const JEventListPtr events = std::make_shared<JEventList>();
        // Each case gets its own instance and event list, so no installation carries over from one
        // row to the next.
        JInetInstance instance;
        for (const uint32_t id : c.before) {
            ASSERT_EQ(instance.installService(serviceFor(id, events)).getCode(), 2000u);
        }
        // Read before installing. On a refusal, getService must still answer this earlier service
        // (or empty), never the refused one.
        const IJInetServicePtr kept = instance.getService(c.id);
        const IJInetServicePtr service = serviceFor(c.id, events);

        const QDResult installed = instance.installService(service);

        EXPECT_EQ(installed.getCode(), c.code) << installed.getText();
        EXPECT_EQ(instance.getService(c.id), c.code == 2000 ? service : kept);
    }
}

TEST(JInetInstance, RefusesAServiceWhoseClassIsNotItsIds) {
    JInetInstance instance;
    // Each id here casts its service, so a plain service is refused with 2005 whether the id's
    // slot is empty or its prerequisite is missing.
    for (const uint32_t id : {100u, 107u, 108u, 115u, 116u, 119u, 300u, 302u, 402u, 404u, 405u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(instance.installService(std::make_shared<PlainService>(id)).getCode(), 2005u);
        EXPECT_EQ(instance.getService(id), nullptr);
    }
}

// Each creator gets the configuration, the provider and the broker as they are when it is
// installed, in that order.
TEST(JInetInstance, CreatorsAreSetUpWithWhatIsInstalled) {
    const JEventListPtr events = std::make_shared<JEventList>();
    JInetInstance instance;
    ASSERT_EQ(instance.installService(serviceFor(108, events)).getCode(), 2000u);
    ASSERT_EQ(instance.installService(serviceFor(116, events)).getCode(), 2000u);
    // Installed before any configuration or provider, both creators record null for them. Only the
    // provider creator 108 is given the broker.
    EXPECT_EQ(events->events(),
              (std::vector<std::string>{"108 config null", "108 provider null", "108 broker set",
                                        "116 config null", "116 provider null"}));

    ASSERT_EQ(instance.installService(serviceFor(401, events)).getCode(), 2000u);
    ASSERT_EQ(instance.installService(serviceFor(402, events)).getCode(), 2000u);
    events->clear();
    // Installed after the configuration and provider, so each one records "set". 119 is the
    // auxiliary id that gets no provider, and only 109 to 115 get the broker.
    const std::vector<uint32_t> later = {109, 110, 111, 112, 113, 114, 115, 117, 118, 119};
    for (const uint32_t id : later) {
        ASSERT_EQ(instance.installService(serviceFor(id, events)).getCode(), 2000u);
    }
    std::vector<std::string> expected;
    for (const uint32_t id : later) {
        const std::string name = std::to_string(id);
        expected.push_back(name + " config set");
        if (id <= 118) {
            expected.push_back(name + " provider set");
        }
        if (id <= 115) {
            expected.push_back(name + " broker set");
        }
    }
    EXPECT_EQ(events->events(), expected);
}

TEST(JInetInstance, TheBrokerIsGivenTheConfigurationAndTheProvider) {
    const JEventListPtr events = std::make_shared<JEventList>();
    JInetInstance instance;
    const auto creator = std::make_shared<testing::JRecordingProviderCreator>(108, events);
    ASSERT_EQ(instance.installService(creator).getCode(), 2000u);
    // The creator records the broker it was handed. That lets the test watch the broker's state
    // through JSpecProviderBrokerTestPeer.
    JSpecProviderBroker& broker = *creator->broker;
    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), nullptr);

    const auto config = std::make_shared<JInetConfig>();
    const JAuthProviderPtr provider = testing::recordingAuthProvider(events);
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    ASSERT_EQ(instance.installService(provider).getCode(), 2000u);
    // The configuration and provider arrived after the creator, yet the broker holds them, because
    // installConfig and installAuthProvider push them to it.
    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), config.get());
    EXPECT_EQ(JSpecProviderBrokerTestPeer::authProvider(broker), provider);

    // The spec-provider creators go to it and are found through the instance.
    const auto specCreator = std::make_shared<testing::JIdleSpecProviderCreator>(106);
    ASSERT_EQ(instance.installService(specCreator).getCode(), 2000u);
    EXPECT_EQ(broker.getCreator(106), specCreator);
    // 106 is a spec-provider creator id, so getService finds it only through the broker.
    EXPECT_EQ(instance.getService(106), specCreator);
}

// The store goes to the broker; the monitor, once installed, hears of stored specs through its host.
TEST(JInetInstance, TheStoreReachesTheBrokerAndTheMonitorItsHost) {
    const JEventListPtr events = std::make_shared<JEventList>();
    JInetInstance instance;
    const auto creator = std::make_shared<testing::JRecordingProviderCreator>(108, events);
    ASSERT_EQ(instance.installService(creator).getCode(), 2000u);
    const auto store = std::make_shared<JConnectionSpecStore>();
    ASSERT_EQ(instance.installService(store).getCode(), 2000u);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::specStore(*creator->broker), store.get());
    EXPECT_EQ(instance.getService(404), store);

    const auto host = std::make_shared<JConnSpecMonitorHost>();
    // The host is wired to the store directly here. The instance itself only gives the host its
    // monitor.
    host->setStoreAndAuthProvider(store, nullptr);
    ASSERT_EQ(instance.installService(host).getCode(), 2000u);
    const auto monitor = std::make_shared<testing::JRecordingConnSpecMonitor>();
    ASSERT_EQ(instance.installService(monitor).getCode(), 2000u);
    EXPECT_EQ(instance.getService(302), monitor);

    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionDirect;
    spec->protocol = eProtocolHttps;
    spec->port = 443;
    store->storeSpec(spec);
    // One stored spec produces exactly one notice, and it carries the stored port, 443.
    ASSERT_EQ(monitor->notices().size(), 1u);
    EXPECT_EQ(monitor->notices()[0].spec->port, 443u);
}

// The adapter goes to the provider's store once, when the second of the two arrives, whichever
// it is.
TEST(JInetInstance, TheCredentialsUiReachesTheStoreOnce) {
    for (const bool uiFirst : {true, false}) {
        SCOPED_TRACE(uiFirst ? "UI first" : "provider first");
        const JEventListPtr events = std::make_shared<JEventList>();
        const auto ui = std::make_shared<testing::JScriptedCredentialsUiService>(events);
        const JAuthProviderPtr provider = testing::recordingAuthProvider(events);
        JInetInstance instance;
        ASSERT_EQ(instance.installService(uiFirst ? IJInetServicePtr(ui) : provider).getCode(), 2000u);
        // The first of the two builds no adapter, so the store records nothing yet.
        EXPECT_TRUE(events->events().empty());

        ASSERT_EQ(instance.installService(uiFirst ? provider : IJInetServicePtr(ui)).getCode(), 2000u);
        // Exactly one "ui set", whichever order is used. This shows the adapter is built only when
        // the second party arrives.
        EXPECT_EQ(events->events(), std::vector<std::string>{"ui set"});
        EXPECT_EQ(instance.getService(300), ui);
    }
}

// The store's prompt calls reach the service with the key's texts and the record to fill.
TEST(JInetInstance, TheStoresPromptIsTheCredentialsUiService) {
    const JEventListPtr events = std::make_shared<JEventList>();
    const auto ui = std::make_shared<testing::JScriptedCredentialsUiService>(events);
    const JAuthProviderPtr provider = testing::recordingAuthProvider(events);
    JInetInstance instance;
    ASSERT_EQ(instance.installService(provider).getCode(), 2000u);
    ASSERT_EQ(instance.installService(ui).getCode(), 2000u);
    const ICredentialsUIPtr prompt =
        std::static_pointer_cast<testing::JRecordingCredentialsStore>(provider->getCredentialsStore())->ui;
    ASSERT_NE(prompt, nullptr);

    for (const QDResultCode answer : {QDError::eNoError, QDError::eUserCanceled, QDError::eNotFound}) {
        SCOPED_TRACE(answer);
        events->clear();
        ui->answer = answer;
        JCredentials credentials;
        bool persist = false;

        // Each scripted answer comes back unchanged as the call's code, including the failure
        // answers.
        EXPECT_EQ(prompt
                      ->acquireCredentials(JCredentialsKey("NTLM", ""), QDString("proxy.example.com : 8080"),
                                           credentials, &persist)
                      .getCode(),
                  answer);

        // The scripted service fills the record and the persist flag whatever its answer, and the
        // adapter passes both back.
        EXPECT_STREQ(credentials.getUser().c_str(), "scripted user");
        EXPECT_TRUE(persist);
        EXPECT_EQ(events->events(), std::vector<std::string>{"show NTLM||proxy.example.com : 8080"});
    }
    events->clear();
    // cancel is forwarded to the service as a single "cancel" event.
    prompt->cancel();
    EXPECT_EQ(events->events(), std::vector<std::string>{"cancel"});
}

// The broker forgets the configuration first, then the store shuts down and forgets it too, then
// the services go.
TEST(JInetInstance, GoesBrokerFirstThenTheStoreThenTheServices) {
    const JEventListPtr events = std::make_shared<JEventList>();
    auto instance = std::make_unique<JInetInstance>();
    const JAuthProviderPtr provider = testing::recordingAuthProvider(events);
    ASSERT_EQ(instance->installService(std::make_shared<JInetConfig>()).getCode(), 2000u);
    ASSERT_EQ(instance->installService(provider).getCode(), 2000u);
    {
        const auto creator = std::make_shared<testing::JRecordingProviderCreator>(110, events);
        ASSERT_EQ(instance->installService(creator).getCode(), 2000u);
        // The store watches the creator's broker, so its shutdown event can report the broker's
        // state at that moment.
        std::static_pointer_cast<testing::JRecordingCredentialsStore>(provider->getCredentialsStore())
            ->watchedBroker = creator->broker;
    }
    events->clear();

    instance.reset();

    // The broker had already dropped its configuration when the store shut down. The store forgot
    // the configuration next, and the creator, whose last reference the instance held, was
    // released last.
    EXPECT_EQ(events->events(), (std::vector<std::string>{"store shutdown, broker config null",
                                                          "store config null", "110 released"}));
}

TEST(JInetInstance, AuxiliaryObjectsComeFromTheirCreators) {
    const JEventListPtr events = std::make_shared<JEventList>();
    JInetInstance instance;
    // Preset to a live object to check that a failed call clears out.
    std::shared_ptr<void> object = std::make_shared<int>(0);
    // Asked before any creator is installed, so this is 2018 with out cleared.
    EXPECT_EQ(instance.createAuxObject(117, object).getCode(), 2018u);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(instance.installService(serviceFor(117, events)).getCode(), 2000u);
    ASSERT_EQ(instance.installService(serviceFor(108, events)).getCode(), 2000u);

    ASSERT_EQ(instance.createAuxObject(117, object).getCode(), 2000u);
    // The recording auxiliary creator makes a uint32_t holding its own id, so 117 shows which
    // creator answered.
    EXPECT_EQ(*std::static_pointer_cast<uint32_t>(object), 117u);
    EXPECT_EQ(instance.createAuxObject(116, object).getCode(), 2018u);
    // A socket-provider creator is no auxiliary one.
    EXPECT_EQ(instance.createAuxObject(108, object).getCode(), 2018u);
    EXPECT_EQ(object, nullptr);
}

TEST(JInetInstance, AnswersTheRegistryInfoAndParametersOfItsConfiguration) {
    JInetInstance instance;
    // Both outputs are preset to stale values to check that a missing configuration overwrites
    // them with empty and 0.
    QDString path("stale");
    uint32_t scope = 9;
    instance.getRegistryInfo(path, scope);
    EXPECT_STREQ(path.c_str(), "");
    EXPECT_EQ(scope, 0u);
    EXPECT_EQ(instance.getParams(), nullptr);

    const auto config = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    EXPECT_EQ(instance.getParams(), static_cast<IJInetParam*>(config.get()));
    instance.getRegistryInfo(path, scope);
    // A configuration without a product configuration still gives an empty path.
    EXPECT_STREQ(path.c_str(), "");
    ASSERT_EQ(instance.installService(testProduct()).getCode(), 2000u);
    instance.getRegistryInfo(path, scope);
    // Once the product configuration is installed through the instance, its path and scope are
    // what come back.
    EXPECT_STREQ(path.c_str(), "Software/Vantor/TestProduct");
    EXPECT_EQ(scope, 1u);

    bool first = true;
    bool second = true;
    // Both flags are preset to true, so seeing false shows getReservedFlags writes them.
    instance.getReservedFlags(first, second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

class JInetInstallableServiceBaseTest : public ::testing::Test {
protected:
    // Capture must attach before each test runs. Tests clear it after setup so that only the lines
    // under test remain.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const QDLogCapture::Record& record : log_.records()) {
            // Each line is the numeric level, a space and the message. Information shows as 1 and
            // warning as 2 in these tests.
            out.push_back(std::to_string(record.level) + " " + record.message);
        }
        return out;
    }

    QDLogCapture log_;
};

TEST_F(JInetInstallableServiceBaseTest, AnInstallerRunsWithTheInstanceAsHostAndLogsEachService) {
    JInetInstance instance;
    const auto config = std::make_shared<JInetConfig>();
    const auto installer = std::make_shared<ListInstaller>(
        std::vector<IJInetServicePtr>{config, testProduct()},
        std::vector<std::string>{"JInet Configuration", "Product configuration"});
    EXPECT_EQ(installer->getServiceId(), 0u);
    // Cleared here so that only the installer's own lines are compared.
    log_.clear();

    ASSERT_EQ(instance.installService(installer).getCode(), 2000u);

    // The installer ran once with the instance itself as host, which shows that id 0 is dispatched
    // to install.
    EXPECT_EQ(installer->hosts, std::vector<IJInetServiceHost*>{&instance});
    EXPECT_EQ(instance.getService(401), config);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1 Installing service JInet Configuration",
                                                 "1 Installing service Product configuration"}));
}

TEST_F(JInetInstallableServiceBaseTest, ReportsServicesAlreadyThereAndFailedInstallations) {
    JInetInstance instance;
    const auto storage = std::make_shared<JInetPersistentRegistryStorage>();
    const auto config = std::make_shared<JInetConfig>();
    log_.clear();

    // Without a configuration the host answers 2008, which gives the "Installing" line followed by
    // the warning.
    const QDResult withoutConfig = JInetInstallableServiceBase::installService(&instance, storage, "Storage");
    EXPECT_EQ(withoutConfig.getCode(), 2008u);
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    EXPECT_EQ(JInetInstallableServiceBase::installService(&instance, storage, "Storage").getCode(), 2000u);
    // The third call finds storage through the configuration's getter, so it logs "already
    // installed" and returns 2009 without asking the host to install.
    EXPECT_EQ(JInetInstallableServiceBase::installService(&instance, storage, "Storage").getCode(), 2009u);

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "1 Installing service Storage", "2 Failed to install service Storage",
                           "1 Installing service Storage", "1 Service Storage already installed"}));
}

TEST_F(JInetInstallableServiceBaseTest, AnInstallersFailureIsTheInstancesAnswer) {
    JInetInstance instance;
    const auto installer = std::make_shared<ListInstaller>(std::vector<IJInetServicePtr>{testProduct()},
                                                           std::vector<std::string>{"Product configuration"});
    const QDResult result = instance.installService(installer);
    // The product configuration needs a configuration, so the installer's 2008 becomes the
    // instance's answer.
    EXPECT_EQ(result.getCode(), 2008u);
    // The instance wraps the installer's failure as a returned error, and the wrapping is visible
    // in the result text.
    EXPECT_NE(std::string(result.getText()).find("Error returned"), std::string::npos) << result.getText();
}

}  // namespace
}  // namespace sockets::jinet
