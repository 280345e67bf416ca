/*
 * Tests the interface's start and stop against the real network layer, with each entry point
 * wrapped so gJournal records the order of the calls. Each fixture test swaps the journalled entry
 * points in through InetApiTestPeer and captures the log. At teardown it stops the interface and
 * restores the real entry points, so a test that fails midway leaves nothing running. The cases
 * cover step order, a second start keeping the first configuration, query-string parameters,
 * undoing a failed step, fast failover failing as a warning, a repeated stop, the connection-spec
 * monitor's installation and delivery, and the TLS library switch.
 */
#include "comm/inetapi/InetAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/inetapi/ConnSpecMonitorService.h"
#include "comm/inetapi/InetApiModule.h"
#include "comm/inetapi/SerializableConnectionSpec.h"
#include "comm/inetapi/testing/InetApiTestPeer.h"
#include "comm/inetapi/testing/RecordingConnSpecListener.h"
#include "comm/io/ffo/FFOModule.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/interface/IJInetParam.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"

namespace InetAPI {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;
using sockets::jinet::IJInetParam;
using sockets::jinet::IJInetServicePtr;
using sockets::jinet::testing::countThreads;
using sockets::jinet::testing::threadsAtMostWithin;
using testing::InetApiTestPeer;
using EntryPoints = InetApiModule::EntryPoints;

// The calls the start and stop made through the watched entry points, in order.
std::vector<std::string> gJournal;

// The real entry points, each noting its call in gJournal first.
EntryPoints journalledEntryPoints() {
    // Starts from the real set, so the entry points not overridden below (createDefaultInstaller,
    // createInstance, getInstance, getParams) still reach the real layer unjournalled.
    EntryPoints entry = InetApiModule::kRealEntryPoints;
    // The note is written before the real call, so the journal shows the order in which the steps
    // were begun.
    entry.initializeSchedulers = [] {
        gJournal.emplace_back("schedulers up");
        InetApiModule::kRealEntryPoints.initializeSchedulers();
    };
    entry.shutdownSchedulers = [] {
        gJournal.emplace_back("schedulers down");
        InetApiModule::kRealEntryPoints.shutdownSchedulers();
    };
    entry.initializeNetwork = [] {
        gJournal.emplace_back("network up");
        InetApiModule::kRealEntryPoints.initializeNetwork();
    };
    entry.shutdownNetwork = [] {
        gJournal.emplace_back("network down");
        InetApiModule::kRealEntryPoints.shutdownNetwork();
    };
    entry.destroyInstance = [](int32_t id) {
        gJournal.push_back("destroy " + std::to_string(id));
        InetApiModule::kRealEntryPoints.destroyInstance(id);
    };
    entry.installService = [](int32_t id, const IJInetServicePtr& service) {
        // Here the call comes first so the note can carry its result, as in "install 0: 2000" for
        // an accepted installer.
        const QDResult installed = InetApiModule::kRealEntryPoints.installService(id, service);
        gJournal.push_back("install " + std::to_string(id) + ": " + std::to_string(installed.getCode()));
        return installed;
    };
    entry.createHttpsInstaller = [] {
        gJournal.emplace_back("HTTPS installer");
        return InetApiModule::kRealEntryPoints.createHttpsInstaller();
    };
    entry.createJediInstaller = [](bool preferImitationTls) {
        // The start passes !config.tlsOnOtherPorts, so this note reads "imitation TLS" exactly
        // when tlsOnOtherPorts is false.
        gJournal.push_back(std::string("JEDI installer ") + (preferImitationTls ? "imitation TLS" : "TLS"));
        return InetApiModule::kRealEntryPoints.createJediInstaller(preferImitationTls);
    };
    entry.createSslInstaller = [] {
        gJournal.emplace_back("TLS installer");
        return InetApiModule::kRealEntryPoints.createSslInstaller();
    };
    entry.createUdpInstaller = [] {
        gJournal.emplace_back("UDP installer");
        return InetApiModule::kRealEntryPoints.createUdpInstaller();
    };
    entry.initializeFastFailover = [] {
        gJournal.emplace_back("fast failover up");
        return InetApiModule::kRealEntryPoints.initializeFastFailover();
    };
    entry.shutdownFastFailover = [] {
        gJournal.emplace_back("fast failover down");
        InetApiModule::kRealEntryPoints.shutdownFastFailover();
    };
    return entry;
}

// The error line of a start that failed.
constexpr char kFailedStart[] =
    "QDResult InetAPI::initializeWithConfig(const InetAPI::InetConfig &, const QDQueryString &) - failed to "
    "start "
    "the network layer";

// Only regPath, allUsers and tlsOnOtherPorts vary between tests; oldAllUsers is left as InetConfig
// makes it.
InetConfig configAt(const char* regPath, bool allUsers = false, bool tlsOnOtherPorts = false) {
    InetConfig config;
    config.allUsers = allUsers;
    config.regPath = regPath;
    config.oldRegPath = "Software/Vantor/TestProduct_old";
    config.webAddress = "https://www.vantor.com";
    config.tlsOnOtherPorts = tlsOnOtherPorts;
    return config;
}

// The registry path instance 0 runs under, and its scope.
std::pair<std::string, uint32_t> registryInfo() {
    QDString path;
    uint32_t scope = 0;
    // The scope comes back as storageScope maps it: 1 for a per-user configuration, 0 for
    // allUsers.
    JInetInterface::getRegistryInfo(0, path, scope);
    return {path.c_str(), scope};
}

class InetAPITest : public ::testing::Test {
protected:
    void SetUp() override {
        gJournal.clear();
        // Assigned before each test, so every test starts from the journalled set even when an
        // earlier one broke an entry point.
        InetApiTestPeer::entryPoints() = journalledEntryPoints();
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override {
        // Stops while the journalled entry points are still in place, so a test that left the
        // interface running does not pass it to the next; a stop while stopped only logs.
        shutdown();
        log_.detach();
        InetApiTestPeer::restoreEntryPoints();
        // Some tests turn debug logging on to see the entry lines; turning it off keeps it from
        // reaching the next test.
        QDLogger::setDebugEnabled(false);
    }

    std::vector<std::string> messagesAt(int32_t level) const { return log_.messagesAt(level); }

    sockets::jinet::testing::JTempSettings settings_;
    QDLogCapture log_;
};

// The start runs its steps in order: the protocol installers after the default set, the JEDI one
// preferring the imitation TLS connector exactly when TLS is not used on other ports, fast failover
// last; the stop undoes them in reverse.
TEST_F(InetAPITest, StartsAndStopsTheLayersInOrder) {
    // Both values run in one test, so the stop at the end of the first pass must leave the
    // interface able to start again.
    for (const bool tlsOnOtherPorts : {false, true}) {
        SCOPED_TRACE(tlsOnOtherPorts);
        gJournal.clear();
        ASSERT_EQ(
            initializeWithConfig(configAt("Software/Vantor/First", false, tlsOnOtherPorts), {}).getCode(),
            2000u);
        // The default installer and instance creation do not appear, since those entry points are
        // not journalled.
        const std::vector<std::string> started = {
            "schedulers up",
            "network up",
            "HTTPS installer",
            "install 0: 2000",
            tlsOnOtherPorts ? "JEDI installer TLS" : "JEDI installer imitation TLS",
            "install 0: 2000",
            "TLS installer",
            "install 0: 2000",
            "UDP installer",
            "install 0: 2000",
            "fast failover up",
        };
        EXPECT_EQ(gJournal, started);
        // The protocols' socket-provider creators (HTTPS 114, JEDI 108, UDP 109) and the TLS
        // connector factory (122) are in place.
        for (const uint32_t id : {114u, 108u, 109u, 122u}) {
            EXPECT_NE(JInetInterface::getService(0, id), nullptr) << id;
        }
        EXPECT_NE(JInetInterface::getParams(0), nullptr);

        gJournal.clear();
        shutdown();
        // Fast failover first and schedulers last, the reverse of the start; the installers go
        // with instance 0.
        const std::vector<std::string> stopped = {"fast failover down", "destroy 0", "network down",
                                                  "schedulers down"};
        EXPECT_EQ(gJournal, stopped);
        EXPECT_FALSE(InetApiModule::isInitialized());
    }
}

// A start while running keeps the first configuration; an empty registry path is refused before
// anything starts, whether running or not.
TEST_F(InetAPITest, TheFirstConfigurationStaysInForce) {
    QDLogger::setDebugEnabled(true);
    const QDResult empty = initializeWithConfig(configAt(""), {});
    EXPECT_EQ(empty.getCode(), 2005u);
    const std::string text = empty.getText();
    EXPECT_EQ(text.rfind("Parameter check \"config.regPath.isEmpty() == QDStatus::eNo\" failed at ", 0), 0u)
        << text;
    EXPECT_NE(text.find("\n\tMissing registry path"), std::string::npos) << text;
    EXPECT_TRUE(gJournal.empty());
    EXPECT_FALSE(InetApiModule::isInitialized());
    // The entry line is logged even though the call returned at the parameter check.
    EXPECT_EQ(
        messagesAt(QDLogLevel::eDebug),
        std::vector<std::string>{
            "QDResult InetAPI::initializeWithConfig(const InetAPI::InetConfig &, const QDQueryString &)"});

    ASSERT_EQ(initializeWithConfig(configAt("Software/Vantor/First", false), {}).getCode(), 2000u);
    // Scope 1 because allUsers is false.
    EXPECT_EQ(registryInfo(), std::make_pair(std::string("Software/Vantor/First"), 1u));
    gJournal.clear();
    // This configuration would give scope 0; the unchanged path and scope below show this start
    // changed nothing.
    EXPECT_EQ(initializeWithConfig(configAt("Software/Vantor/Second", true), {}).getCode(), 2000u);
    // Refused even while running, since regPath is checked before isInitialized.
    EXPECT_EQ(initializeWithConfig(configAt(""), {}).getCode(), 2005u);
    EXPECT_TRUE(gJournal.empty());
    EXPECT_TRUE(InetApiModule::isInitialized());
    EXPECT_EQ(registryInfo(), std::make_pair(std::string("Software/Vantor/First"), 1u));

    // Stopped, the interface starts again with a new configuration.
    shutdown();
    ASSERT_EQ(initializeWithConfig(configAt("Software/Vantor/Second", true), {}).getCode(), 2000u);
    EXPECT_EQ(registryInfo(), std::make_pair(std::string("Software/Vantor/Second"), 0u));
}

// The eight network parameters are set from their exact keys with a value; a value the parameter
// refuses is logged, leaves it as it was and does not stop the start.
TEST_F(InetAPITest, TheQueryStringSetsTheNetworkParameters) {
    // expected is what getParameter returns after the start; refused says whether one " refused"
    // warning is due. Rows whose key differs in case or lacks the prefix, or whose value is empty,
    // leave the parameter as a start without it leaves it. WpadFreq=3 and AllowPACparsing=2 are
    // refused, keeping 60 and 1.
    const struct {
        const char* query;
        uint32_t index;
        int64_t expected;
        bool refused;
    } cases[] = {
        {"customParam_UseHTTP10=On", IJInetParam::eUseHttp10, 1, false},
        {"customParam_UseHTTP10=", IJInetParam::eUseHttp10, 0, false},
        {"customparam_usehttp10=On", IJInetParam::eUseHttp10, 0, false},
        {"UseHTTP10=1", IJInetParam::eUseHttp10, 0, false},
        {"wizardParam_AllowPort443=Off", IJInetParam::eAllowPort443, 0, false},
        {"customParam_WpadUsage=2&customParam_UseHTTP10=1", IJInetParam::eWpadUsage, 2, false},
        {"customParam_WpadFreq=300", IJInetParam::eWpadFreq, 300, false},
        {"customParam_WpadFreq=3", IJInetParam::eWpadFreq, 60, true},
        {"wizardParam_AllowPACparsing=2", IJInetParam::eAllowPacParsing, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        log_.clear();
        // Each row starts fresh and stops at its end, so a value set by one row cannot carry into
        // the next.
        ASSERT_EQ(
            initializeWithConfig(configAt("Software/Vantor/First"), QDQueryString(c.query, true)).getCode(),
            2000u);
        IJInetParam* params = JInetInterface::getParams(0);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->getParameter(c.index), c.expected);
        const std::vector<std::string> warnings = messagesAt(QDLogLevel::eWarning);
        if (c.refused) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(" refused"), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        shutdown();
    }
}

// A step that fails ends the start with its failure, logged at error level, after undoing what the
// start began: the interface is stopped, the network service released, and no thread is left.
TEST_F(InetAPITest, AFailedStepLeavesTheInterfaceStopped) {
    // fail rewrites one entry of the live set, and code is the result the start must return. The
    // rows follow the start's order, from the default installer to the installation.
    const struct {
        const char* step;
        void (*fail)(EntryPoints&);
        uint32_t code;
    } cases[] = {
        {"default installer",
         [](EntryPoints& e) {
             // A null default installer makes createNetworkInstance fail with eNoMemory, which
             // this row expects as 2004.
             e.createDefaultInstaller = [] { return sockets::jinet::JSimpleServiceInstallerPtr(); };
         },
         2004},
        {"instance creation",
         [](EntryPoints& e) { e.createInstance = [](int32_t, const IJInetServicePtr&) {}; }, 2008},
        {"instance parameters",
         [](EntryPoints& e) { e.getParams = [](int32_t) -> IJInetParam* { return nullptr; }; }, 2008},
        {"HTTPS installer",
         [](EntryPoints& e) { e.createHttpsInstaller = [] { return IJInetServicePtr(); }; }, 2004},
        {"JEDI installer",
         [](EntryPoints& e) { e.createJediInstaller = [](bool) { return IJInetServicePtr(); }; }, 2004},
        {"TLS installer", [](EntryPoints& e) { e.createSslInstaller = [] { return IJInetServicePtr(); }; },
         2004},
        {"UDP installer", [](EntryPoints& e) { e.createUdpInstaller = [] { return IJInetServicePtr(); }; },
         2004},
        {"installation",
         [](EntryPoints& e) {
             // Every installation answers eExists, so HTTPS, the first protocol, fails at once
             // with 2009 and no later installer is made.
             e.installService = [](int32_t, const IJInetServicePtr&) { return QDResult(QDError::eExists); };
         },
         2009},
    };
    // Counted once before the cases, so a case that leaves a thread behind fails
    // threadsAtMostWithin.
    const int threadsBefore = countThreads();
    ASSERT_GT(threadsBefore, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        log_.clear();
        gJournal.clear();
        // Rewrites the set the fixture installed; it is rebuilt from journalledEntryPoints at the
        // end of each case.
        c.fail(InetApiTestPeer::entryPoints());
        const QDResult started = initializeWithConfig(configAt("Software/Vantor/First"), {});
        EXPECT_EQ(started.getCode(), c.code) << started.getText();
        EXPECT_FALSE(InetApiModule::isInitialized());
        // The layer below may log errors of its own (such as a machine without a built-in Ethernet address).
        const std::vector<std::string> errors = messagesAt(QDLogLevel::eError);
        // Exactly one failed-start line carries this case's code, in the "\n\t(code) " form the
        // log gives a result.
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& error) {
                                    return error.rfind(kFailedStart, 0) == 0 &&
                                           error.find("\n\t(" + std::to_string(c.code) + ") ") !=
                                               std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(errors);
        // Only the last three notes are compared, since how many steps ran depends on the case.
        // "destroy 0" appears even when creation failed, because instance 0 did not exist before
        // this start.
        const std::vector<std::string> undone = {"destroy 0", "network down", "schedulers down"};
        ASSERT_GE(gJournal.size(), undone.size());
        EXPECT_EQ(std::vector<std::string>(gJournal.end() - 3, gJournal.end()), undone);
        // Threads of earlier tests may end meanwhile; none of this start's may stay.
        EXPECT_TRUE(threadsAtMostWithin(threadsBefore));
        // The network service went with its last user: a new one holds no instance.
        JInetInterface::initialize();
        EXPECT_EQ(JInetInterface::getInstance(0), nullptr);
        JInetInterface::shutdown();

        // Restores every entry before the next case, since each fail rewrote one.
        InetApiTestPeer::entryPoints() = journalledEntryPoints();
    }
    // The real steps start it again.
    EXPECT_EQ(initializeWithConfig(configAt("Software/Vantor/First"), {}).getCode(), 2000u);
    EXPECT_TRUE(InetApiModule::isInitialized());
}

// Fast failover that does not start is a warning: the connection layer runs, and the stop stops it.
TEST_F(InetAPITest, FastFailoverThatDoesNotStartIsAWarning) {
    // Fast failover already running makes the start's own initializeFastFailover answer 2020, as
    // the warning below shows.
    ASSERT_EQ(comm::io::ffo::initialize().getCode(), 2000u);
    EXPECT_EQ(initializeWithConfig(configAt("Software/Vantor/First"), {}).getCode(), 2000u);
    EXPECT_TRUE(InetApiModule::isInitialized());
    const std::vector<std::string> warnings = messagesAt(QDLogLevel::eWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("QDResult InetAPI::initializeWithConfig(const InetAPI::InetConfig &, const "
                                "QDQueryString &) - failed to initialize Fast Failover\n\t(2020) ",
                                0),
              0u)
        << warnings[0];
    shutdown();
    EXPECT_EQ(comm::io::ffo::initialize().getCode(), 2000u);
    comm::io::ffo::shutdown();
}

// A stop while stopped only logs.
TEST_F(InetAPITest, ShutdownTwiceStopsOnce) {
    QDLogger::setDebugEnabled(true);
    ASSERT_EQ(initializeWithConfig(configAt("Software/Vantor/First"), {}).getCode(), 2000u);
    shutdown();
    gJournal.clear();
    log_.clear();
    // The second stop finds isInitialized false and returns after its debug line.
    shutdown();
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(messagesAt(QDLogLevel::eDebug), std::vector<std::string>{"void InetAPI::shutdown()"});
}

// Instance 0 takes one connection-spec monitor, and only once it has the monitor host: a refusal is
// a warning and the start goes on.
TEST_F(InetAPITest, TheMonitorNeedsTheHostAndIsInstalledOnce) {
    // The instance is made by hand with an empty installer, so it has no monitor host and the
    // first install is refused with 2008.
    JInetInterface::initialize();
    JInetInterface::createInstance(0, std::make_shared<sockets::jinet::JSimpleServiceInstaller>());
    ASSERT_NE(JInetInterface::getInstance(0), nullptr);
    EXPECT_EQ(initializeConnectionSpecMonitor().getCode(), 2000u);
    EXPECT_EQ(JInetInterface::getService(0, 302), nullptr);

    // With the host in place, the next call installs the monitor; the one after is refused with
    // 2009 and the first monitor stays.
    ASSERT_EQ(JInetInterface::installService(0, JInetInterface::createConnSpecMonitorHost()).getCode(),
              2000u);
    EXPECT_EQ(initializeConnectionSpecMonitor().getCode(), 2000u);
    const IJInetServicePtr first = JInetInterface::getService(0, 302);
    EXPECT_NE(std::dynamic_pointer_cast<ConnSpecMonitorService>(first), nullptr);
    EXPECT_EQ(initializeConnectionSpecMonitor().getCode(), 2000u);
    EXPECT_EQ(JInetInterface::getService(0, 302), first);

    // Two warnings, one per refusal, in call order.
    const std::vector<std::string> warnings = messagesAt(QDLogLevel::eWarning);
    ASSERT_EQ(warnings.size(), 2u);
    for (const auto& [warning, code] :
         {std::make_pair(warnings[0], "(2008) "), std::make_pair(warnings[1], "(2009) ")}) {
        EXPECT_EQ(warning.rfind("QDResult InetAPI::initializeConnectionSpecMonitor() - connection-spec "
                                "monitor not installed\n\t",
                                0),
                  0u)
            << warning;
        EXPECT_NE(warning.find(code), std::string::npos) << warning;
    }
    // Torn down by hand, because initializeWithConfig was never called and the fixture's shutdown
    // would do nothing.
    JInetInterface::destroyInstance(0);
    JInetInterface::shutdown();
}

// Through a started interface, the JEDI specs instance 0's store keeps reach the monitor's
// listeners; the other protocols' do not.
TEST_F(InetAPITest, StoredJediSpecsReachTheMonitorsListeners) {
    ASSERT_EQ(initializeWithConfig(configAt("Software/Vantor/First"), {}).getCode(), 2000u);
    // Service 302 being found below shows that the started instance 0 already has the monitor
    // host.
    ASSERT_EQ(initializeConnectionSpecMonitor().getCode(), 2000u);
    const auto monitor =
        std::dynamic_pointer_cast<ConnSpecMonitorService>(JInetInterface::getService(0, 302));
    ASSERT_NE(monitor, nullptr);
    const auto listener = std::make_shared<testing::RecordingConnSpecListener>();
    ASSERT_EQ(monitor->addListener(listener).getCode(), 2000u);
    // Service 404 is instance 0's spec store; each storeSpec reaches the monitor through the host.
    const auto store =
        std::dynamic_pointer_cast<sockets::jinet::JConnectionSpecStore>(JInetInterface::getService(0, 404));
    ASSERT_NE(store, nullptr);

    // The HTTPS spec is stored first, so had it reached the listener it would be heard before the
    // JEDI one, and the size check would fail.
    for (const auto& [protocol, port] : {std::make_pair(sockets::jinet::eProtocolHttps, 443),
                                         std::make_pair(sockets::jinet::eProtocolJedi, 5061)}) {
        auto spec = std::make_shared<sockets::jinet::JConnectionSpec>();
        spec->type = sockets::jinet::eConnectionDirect;
        spec->protocol = protocol;
        spec->port = static_cast<uint16_t>(port);
        store->storeSpec(spec);
    }
    ASSERT_TRUE(listener->waitFor(1));
    const std::vector<testing::RecordingConnSpecListener::Heard> heard = listener->heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<SerializableConnectionSpec>(heard[0].spec)->targetPort, 5061u);
    // The stop posts nothing more, so the listener still holds one spec afterwards.
    shutdown();
    EXPECT_EQ(listener->heard().size(), 1u);
}

// The switch reaches the TLS link's runtime initialiser: at 0 it touches nothing, so even a stopped
// crypto manager is not consulted.
TEST(InetAPITlsSwitch, AtZeroTheInitialiserLeavesOpensslAlone) {
    // Holds the crypto manager stopped for this test, so an initialiser that consults it answers
    // 2021, as it does at 1 below.
    kelcrypto::openssl::LibraryMgrTestPeer::ScopedStoppedManager stopped;
    setSslLibraryInit(0);
    EXPECT_EQ(linksec::stream::openssl::CLibraryUtils::onRuntimeInit().getCode(), 2000u);
    setSslLibraryInit(1);
    EXPECT_EQ(linksec::stream::openssl::CLibraryUtils::onRuntimeInit().getCode(), 2021u);
    // Left at 0 so the switch is off for whatever runs next in the process.
    setSslLibraryInit(0);
}

}  // namespace
}  // namespace InetAPI
