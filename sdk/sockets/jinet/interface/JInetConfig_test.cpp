/*
 * Tests JInetConfig one behaviour at a time: its parameter defaults and names, which numbers and
 * texts each parameter accepts and what a refusal logs, and the sniffer-creator lists and their
 * log lines. It also covers the product values and the force-DNS entry read through installed
 * services, the HTTP policy choice, the socket creators' use of the I/O monitor factory, the
 * first-wins link monitor slot and the connect semaphore's permits. Log lines are compared
 * exactly, so each test clears the capture just before the call whose lines it checks.
 */
#include "sockets/jinet/interface/JInetConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"
#include "sockets/jinet/interface/testing/JKeptMonitorFactory.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

class JInetConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        // Turned on for each test and back off in TearDown, so the logger setting does not carry
        // over to other tests.
        QDLogger::setDebugEnabled(true);
    }
    void TearDown() override { QDLogger::setDebugEnabled(false); }

    jscheduler::JScheduler scheduler_;
    // Made before log_ exists and before SetUp attaches the capture, so its own construction lines
    // are not captured; the test of those lines makes a fresh configuration after clearing the
    // log.
    JInetConfig config_;
    QDLogCapture log_;
};

TEST_F(JInetConfigTest, StartsWithTheParameterDefaults) {
    // In index order, by the names checked further down: WpadUsage 1, WpadFreq 60, ForceMultProv
    // 0, DisablePacWinHttp 0, DisablePacParsing 0, AllowPACparsing 1, AllowPort443 1, UseHTTP10 0.
    const int64_t defaults[] = {1, 60, 0, 0, 0, 1, 1, 0};
    for (uint32_t index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(config_.getParameter(index), defaults[index]);
    }
    EXPECT_EQ(config_.getServiceId(), 401u);
}

TEST_F(JInetConfigTest, SetParameterAcceptsOnlyEachIndexsValues) {
    const struct {
        uint32_t index;
        int32_t value;
        uint32_t code;
    } cases[] = {
        {0, 2, 2000},  {0, 3, 2005}, {0, -1, 2005}, {1, 4, 2005}, {1, 5, 2000},
        {1, 90, 2000}, {2, 1, 2000}, {2, 2, 2005},  {4, 1, 2000}, {6, 0, 2000},
        {7, 1, 2000},  {7, 2, 2005}, {8, 0, 2016},  {8, 1, 2016}, {0xFFFFFFFF, 1, 2016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "=" + std::to_string(c.value));
        JInetConfig config;
        // For an unknown index this is whatever getParameter answers for it; the check below only
        // needs a refused set to leave that answer unchanged.
        const int64_t before = config.getParameter(c.index);
        log_.clear();

        EXPECT_EQ(config.setParameter(c.index, c.value).getCode(), c.code);

        EXPECT_EQ(config.getParameter(c.index), c.code == 2000 ? c.value : before);
        // Only a refused value (2005) logs: one line at level 0 from setParameter, ending in ":
        // index=value". An unknown index (2016) logs nothing, like a success.
        if (c.code == 2005) {
            ASSERT_EQ(log_.records().size(), 1u);
            EXPECT_EQ(log_.records()[0].level, 0);
            const std::string expected = ": " + std::to_string(c.index) + "=" + std::to_string(c.value);
            EXPECT_NE(log_.records()[0].message.find("JInetConfig::setParameter"), std::string::npos);
            EXPECT_EQ(log_.records()[0].message.substr(log_.records()[0].message.size() - expected.size()),
                      expected);
        } else {
            EXPECT_TRUE(log_.records().empty());
        }
    }
}

// "Off" and "On" exactly; any other text as strtol reads it, within the int32_t range.
TEST_F(JInetConfigTest, SetParameterReadsTexts) {
    // Traced from the cases: "on" and "ON" are not "On", so strtol reads no digits and gives 0,
    // which indices 0 and 7 accept and index 1 refuses, logging the parsed ": 1=0" rather than the
    // text. "90 minutes" stops at the space, and "  +7" skips the spaces and takes the sign.
    // "4294967297" and "-2147483649" fall outside int32_t and are refused, logged with the full
    // number. A null text is refused without a line.
    const struct {
        uint32_t index;
        const char* text;
        uint32_t code;
        int64_t stored;
        const char* logged;  // the line's end; null: nothing logged
    } cases[] = {
        {0, "On", 2000, 1, nullptr},
        {0, "Off", 2000, 0, nullptr},
        {0, "on", 2000, 0, nullptr},
        {1, "on", 2005, 60, ": 1=0"},
        {7, "ON", 2000, 0, nullptr},
        {1, "90 minutes", 2000, 90, nullptr},
        {1, "  +7", 2000, 7, nullptr},
        {1, "2147483647", 2000, 2147483647, nullptr},
        {1, "4294967297", 2005, 60, ": 1=4294967297"},
        {0, "-2147483649", 2005, 1, ": 0=-2147483649"},
        {0, "2", 2000, 2, nullptr},
        {0, "3", 2005, 1, ": 0=3"},
        {8, "On", 2016, 0, nullptr},
        {2, nullptr, 2005, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "=" + (c.text == nullptr ? "null" : c.text));
        JInetConfig config;
        log_.clear();

        EXPECT_EQ(config.setParameter(c.index, c.text).getCode(), c.code);

        // stored is the value read after the call: the new one on 2000, the default on any
        // refusal.
        EXPECT_EQ(config.getParameter(c.index), c.stored);
        if (c.logged == nullptr) {
            EXPECT_TRUE(log_.records().empty());
            continue;
        }
        ASSERT_EQ(log_.records().size(), 1u);
        const std::string message = log_.records()[0].message;
        EXPECT_EQ(log_.records()[0].level, 0);
        EXPECT_NE(message.find("sockets::jinet::JInetConfig::setParameter("), std::string::npos) << message;
        EXPECT_EQ(message.substr(message.size() - std::strlen(c.logged)), c.logged);
    }
}

TEST_F(JInetConfigTest, NamesTheParametersInIndexOrder) {
    const char* const* names = config_.getParameterNames();
    const std::vector<std::string> expected = {
        "customParam_WpadUsage",         "customParam_WpadFreq",          "customParam_ForceMultProv",
        "customParam_DisablePacWinHttp", "customParam_DisablePacParsing", "wizardParam_AllowPACparsing",
        "wizardParam_AllowPort443",      "customParam_UseHTTP10"};
    EXPECT_EQ(std::vector<std::string>(names, names + 8), expected);
    // A second configuration answers the same pointer, so the name table is one shared array, not
    // one per object.
    EXPECT_EQ(JInetConfig().getParameterNames(), names);
}

TEST_F(JInetConfigTest, LogsItsCreationAndEveryReadOfTheSnapshotCreators) {
    log_.clear();
    JInetConfig config;
    // This read is what writes the fourth line below.
    EXPECT_EQ(config.getSnapshotSnifferCreators().size(), 3u);
    EXPECT_TRUE(config.getScriptProcessorCreators().empty());
    // The lines lead with the compiler's spelling of the function, whose return type differs between
    // compilers in its spacing.
    EXPECT_THAT(
        log_.messages(),
        ElementsAre(
            EndsWith("sockets::jinet::JInetConfig::JInetConfig()-IOSPROXY; Creating JInetConfig object."),
            EndsWith("sockets::jinet::JInetConfig::_initSniffers()-IOSPROXY; Creating Safari Sniffers."),
            EndsWith("sockets::jinet::JInetConfig::_initSniffers()-IOSPROXY; Pushing onto sniffer list."),
            EndsWith("sockets::jinet::JInetConfig::getSnapshotSnifferCreators() const-IOSPROXY; "
                     "Getting the sniffer creators.")));
    // All four lines are information at level 1, unlike the level-0 line of a refused parameter.
    for (const QDLogCapture::Record& record : log_.records()) {
        EXPECT_EQ(record.level, 1);
    }
}

// Both lists share the creator objects; the snapshot list leaves the script creators out.
TEST_F(JInetConfigTest, MakesTheDefaultSnifferCreators) {
    JInetConfig config;
    const TProxySnifferCreatorList& snapshot = config.getSnapshotSnifferCreators();
    const TProxySnifferCreatorList& creators = *config.getSnifferCreators();
    std::vector<std::string> snapshotNames;
    for (const IProxySnifferCreatorPtr& creator : snapshot) {
        snapshotNames.emplace_back(creator->getName());
    }
    std::vector<std::string> names;
    for (const IProxySnifferCreatorPtr& creator : creators) {
        names.emplace_back(creator->getName());
    }
    EXPECT_EQ(snapshotNames, (std::vector<std::string>{"Safari", "Firefox", "Registry"}));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Safari", "Safari script", "Firefox", "Firefox script", "Registry"}));
    ASSERT_EQ(creators.size(), 5u);
    // The snapshot list's entries are the very objects at positions 0, 2 and 4 of the full list,
    // the ones without scripts.
    EXPECT_EQ(snapshot[0], creators[0]);
    EXPECT_EQ(snapshot[1], creators[2]);
    EXPECT_EQ(snapshot[2], creators[4]);
}

TEST_F(JInetConfigTest, TheProductValuesComeFromTheProductConfiguration) {
    EXPECT_FALSE(config_.getProductSwitchA());
    EXPECT_STREQ(config_.getWebAddress().c_str(), "");
    EXPECT_STREQ(config_.getRegistryPath().c_str(), "");
    EXPECT_EQ(config_.getStorageScope(), 0u);
    // From the arguments and checks: the first number becomes the storage scope, the first path
    // the registry path, the fifth argument the web address, and the last two booleans switches A
    // and B.
    ASSERT_EQ(config_
                  .setProductConfig(std::make_shared<JInetProductConfig>(
                      2, 3, "Software/Vantor/TestProduct", "Software/Vantor/TestProduct_old",
                      "https://www.example.com", true, false))
                  .getCode(),
              2000u);
    EXPECT_TRUE(config_.getProductSwitchA());
    EXPECT_FALSE(config_.getProductSwitchB());
    EXPECT_STREQ(config_.getWebAddress().c_str(), "https://www.example.com");
    EXPECT_STREQ(config_.getRegistryPath().c_str(), "Software/Vantor/TestProduct");
    EXPECT_EQ(config_.getStorageScope(), 2u);
}

TEST_F(JInetConfigTest, ForceDnsIsANonEmptyTextUnderConnectionInfo) {
    testing::JTempSettings settings;
    QDString value("stale");
    // Without storage or a product configuration the read fails and also empties the stale value.
    EXPECT_FALSE(config_.isForceDns(value));  // no storage, no product
    EXPECT_STREQ(value.c_str(), "");

    // The entry is written under the registry path of the temporary settings' configuration, which
    // isForceDns reads with "/ConnectionInfo" appended.
    const std::shared_ptr<JInetConfig> config = testing::JTempSettings::config();
    QDClearEntry entry("Software/Vantor/TestProduct/ConnectionInfo", 1);
    // Missing, then present but empty: both count as no force-DNS.
    EXPECT_FALSE(config->isForceDns(value));
    ASSERT_EQ(entry.setString("ForceDNS", "").getCode(), 2000u);
    EXPECT_FALSE(config->isForceDns(value));
    ASSERT_EQ(entry.setString("ForceDNS", "proxy.example.com").getCode(), 2000u);
    EXPECT_TRUE(config->isForceDns(value));
    EXPECT_STREQ(value.c_str(), "proxy.example.com");
    // A number under the same name is not a text, so the read fails and value is emptied again.
    ASSERT_EQ(entry.setUInt32("ForceDNS", 1).getCode(), 2000u);
    EXPECT_FALSE(config->isForceDns(value));
    EXPECT_STREQ(value.c_str(), "");
}

TEST_F(JInetConfigTest, TheHttpPolicyFollowsUseHttp10) {
    // A policy is made per call, so setting the parameter between calls switches between the two
    // policies.
    for (const int32_t useHttp10 : {0, 1}) {
        SCOPED_TRACE(useHttp10);
        ASSERT_EQ(config_.setParameter(IJInetParam::eUseHttp10, useHttp10).getCode(), 2000u);
        const jhttp::IHttpPolicyPtr policy = config_.createHttpPolicy("server.example.com");
        ASSERT_NE(policy, nullptr);
        jhttp::JHttpRequest request;
        policy->applyTo(request);

        QDString host;
        const bool hasHost = jhttp::JHttpHeaderInterpreter(request.getHeaders()).getHeader("Host", host);
        // HTTP/1.0 requests get no headers; HTTP/1.1 requests get exactly one, Host, set from the
        // name the policy was made for.
        if (useHttp10 != 0) {
            EXPECT_STREQ(request.getVersion().c_str(), "HTTP/1.0");
            EXPECT_TRUE(request.getHeaders().empty());
        } else {
            EXPECT_STREQ(request.getVersion().c_str(), "HTTP/1.1");
            EXPECT_TRUE(hasHost);
            EXPECT_STREQ(host.c_str(), "server.example.com");
            EXPECT_EQ(request.getHeaders().size(), 1u);
        }
    }
}

TEST_F(JInetConfigTest, SuffixAndSwitchComeFromTheLinkAndTheProduct) {
    EXPECT_STREQ(config_.getServiceDomainSuffix(),
                 linksec::stream::openssl::CBareConnMgr::kServiceDomainSuffix);
    EXPECT_EQ(config_.getServiceDomainSuffix()[0], '.');

    // Switch B stays false until a product configuration is installed, then follows its last flag.
    EXPECT_FALSE(config_.getProductSwitchB());
    ASSERT_EQ(config_
                  .setProductConfig(std::make_shared<JInetProductConfig>(1, 1, "Software/Vantor/TestProduct",
                                                                         "", "", false, true))
                  .getCode(),
              2000u);
    EXPECT_TRUE(config_.getProductSwitchB());
}

TEST_F(JInetConfigTest, TheSocketCreatorsGetTheMonitorFactory) {
    const auto factory = std::make_shared<testing::JKeptMonitorFactory>();
    // Made before any factory is installed, so this socket is not among the monitors counted
    // below.
    EXPECT_NE(config_.createTcpSocketCreator(false)->createSocket(AF_INET), nullptr);
    ASSERT_EQ(config_.setIoMonitorFactory(factory).getCode(), 2000u);
    // The second factory is refused with 2009 and the first stays, so all three sockets below
    // report to it.
    EXPECT_EQ(config_.setIoMonitorFactory(std::make_shared<testing::JKeptMonitorFactory>()).getCode(), 2009u);

    const jscheduler::JSocketPtr plain = config_.createTcpSocketCreator(false)->createSocket(AF_INET);
    const jscheduler::JSocketPtr reusing = config_.createTcpSocketCreator(true)->createSocket(AF_INET);
    const jscheduler::JSocketPtr datagram = config_.createUdpSocketCreator()->createSocket(AF_INET);

    ASSERT_TRUE(plain != nullptr && reusing != nullptr && datagram != nullptr);
    // The reusePort flag reaches the socket as its reuse-port option: 0 without, 1 with.
    EXPECT_EQ(plain->getOption(jscheduler::JSocket::eReusePort), 0);
    EXPECT_EQ(reusing->getOption(jscheduler::JSocket::eReusePort), 1);
    EXPECT_FALSE(datagram->isStream());
    // One monitor per socket made after the install: TCP, reuse-port TCP and UDP.
    EXPECT_EQ(factory->monitors.size(), 3u);
}

// Two permits, whatever the number of locks taking them.
// Kept monitors are bound to the configuration, which reads their switch; a refused one is not.
TEST_F(JInetConfigTest, KeepsTheFirstLinkMonitorBoundToItself) {
    EXPECT_FALSE(config_.hasLinkMonitor());
    const auto first = std::make_shared<testing::JFakeLinkMonitor>();
    log_.clear();
    // Binding reads the monitor's setting, which writes the one line expected below.
    ASSERT_EQ(config_.setLinkMonitor(first).getCode(), 2000u);
    EXPECT_TRUE(config_.hasLinkMonitor());
    EXPECT_EQ(config_.getLinkMonitor(), first);
    EXPECT_EQ(log_.messages(), std::vector<std::string>{"Link Connect Monitoring is Enabled"});

    log_.clear();
    // A second monitor gets 2009 and a null one 2005; neither is bound, so nothing is logged and
    // the first monitor stays.
    EXPECT_EQ(config_.setLinkMonitor(std::make_shared<testing::JFakeLinkMonitor>()).getCode(), 2009u);
    EXPECT_EQ(config_.setLinkMonitor(nullptr).getCode(), 2005u);
    EXPECT_EQ(config_.getLinkMonitor(), first);
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(JInetConfigTest, TheConnectSemaphoreHasTwoPermits) {
    class Counter : public ISemaphoreListener {
    public:
        void handleSemaphoreAcquired() override { ++grants; }
        int grants = 0;
    } counter;
    std::vector<std::unique_ptr<JAsyncSemaphoreLock>> locks;
    // Three locks ask in turn on one scheduler; the first two get permits at once and the third is
    // not granted, matching kConnectPermits of 2.
    for (int i = 0; i < 3; ++i) {
        locks.push_back(std::make_unique<JAsyncSemaphoreLock>(config_.getConnectSemaphore(), &counter));
        locks.back()->acquire(&scheduler_);
    }
    EXPECT_EQ(counter.grants, 2);
}

}  // namespace
}  // namespace sockets::jinet
