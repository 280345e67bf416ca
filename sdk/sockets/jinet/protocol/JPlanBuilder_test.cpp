// The plan builder's own steps, recorded instead of run: the direct connection, the choice of TLS
// connector with its identity and host name, and the check that refuses a plan without its TLS.
#include "sockets/jinet/protocol/JPlanBuilder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {
namespace {

using testing::JPlanFixture;
using testing::JTlsFactories;

// The log's warnings, each as its message.
std::vector<std::string> warnings(const QDLogCapture& log) {
    std::vector<std::string> texts;
    for (const QDLogCapture::Record& record : log.records()) {
        // Only warning records count; records of any other level are left out, so each case
        // compares just the warnings the builder gave.
        if (record.level == QDLogLevel::eWarning) {
            texts.push_back(record.message);
        }
    }
    return texts;
}

class JPlanBuilderTest : public ::testing::Test {
protected:
    // Capture starts before each test body; if attaching fails, the test stops here instead of
    // checking warnings against an empty log.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    QDLogCapture log_;
};

TEST_F(JPlanBuilderTest, TheDirectPlanConnectsTheTargetWithItsSwitchesAndGivesTheStageConfigAndManager) {
    JPlanFixture fixture;
    fixture.spec->port = 8443;
    fixture.target.byName = true;
    fixture.target.useIpv6 = false;
    fixture.target.strict = true;
    // Only the direct connection is built. The switches set above (byName on, useIpv6 off, strict
    // on) appear in that order in the plan line as 1 0 1, with the spec's port after the target's
    // host name.
    fixture.builder.buildDirectPlan();
    EXPECT_EQ(fixture.plan(), (std::vector<std::string>{"TCP connect=direct(1 0 1) target.test:8443"}));
    EXPECT_EQ(fixture.manager->getSocketFlags(), 0x1u);
    // A plan holding only its direct connection passes the check with 2000.
    EXPECT_EQ(fixture.builder.checkPlan().getCode(), 2000u);
}

TEST_F(JPlanBuilderTest, TheTlsConnectorIsChosenByPreferenceAndByWhatIsInstalled) {
    // One row per pairing of preference and installed factories: the plan lines expected, the TLS
    // kind the builder records, the check's code, and the warnings logged, in order.
    struct Case {
        bool preferImitation;
        JTlsFactories factories;
        std::vector<std::string> plan;
        JPlanBuilder::TlsKind kind;
        uint32_t check;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {true, JTlsFactories::kBoth, {"SSL=imitation TLS"}, JPlanBuilder::TlsKind::eImitation, 2000, {}},
        {false, JTlsFactories::kBoth, {"SSL=TLS"}, JPlanBuilder::TlsKind::eReal, 2000, {}},
        // Imitation TLS only where the plan asks for it: a plan that wants real TLS fails.
        {false,
         JTlsFactories::kImitationOnly,
         {},
         JPlanBuilder::TlsKind::eNone,
         4003,
         {"JInet: No SSL service installed! The TLS connector factory (service 122) is missing"}},
        {true,
         JTlsFactories::kImitationOnly,
         {"SSL=imitation TLS"},
         JPlanBuilder::TlsKind::eImitation,
         2000,
         {}},
        {true,
         JTlsFactories::kNone,
         {},
         JPlanBuilder::TlsKind::eNone,
         4003,
         {"JInet: No SSL service installed!"}},
        {false,
         JTlsFactories::kNone,
         {},
         JPlanBuilder::TlsKind::eNone,
         4003,
         {"JInet: No SSL service installed!"}},
        // A real factory that fails is not replaced by the imitation one.
        {true,
         JTlsFactories::kFailing,
         {},
         JPlanBuilder::TlsKind::eNone,
         4003,
         {"JInet: Failed to create SSL connector"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(testing::tlsFactoriesName(c.factories)) +
                     (c.preferImitation ? ", imitation preferred" : ""));
        // Warnings of earlier cases are dropped, and each case builds a fresh fixture, so nothing
        // the builder or the factories recorded carries over.
        log_.clear();
        JPlanFixture fixture(c.factories);
        fixture.builder.appendSslConnector("SSL", c.preferImitation);
        EXPECT_EQ(fixture.plan(), c.plan);
        EXPECT_EQ(fixture.builder.getTlsKind(), c.kind);
        // No case leaves a stage out, even when no connector could be made; a failure shows
        // instead as an empty plan, kind eNone and code 4003.
        EXPECT_EQ(fixture.builder.getLeftOutCount(), 0u);
        const QDResult check = fixture.builder.checkPlan();
        EXPECT_EQ(check.getCode(), c.check);
        // Every failing case gives the same check text, whether no factory is installed or the
        // real one fails.
        if (c.check == 4003) {
            EXPECT_STREQ(check.getText(), "No SSL service installed");
        }
        const std::vector<std::string> logged = warnings(log_);
        // The counts must match first, so the loop below never reads past either vector.
        ASSERT_EQ(logged.size(), c.warnings.size());
        for (size_t i = 0; i < logged.size(); ++i) {
            // Each warning only has to start with the expected text, because rfind at position 0
            // returns 0 only for a prefix; anything after that text is free.
            EXPECT_EQ(logged[i].rfind(c.warnings[i], 0), 0u) << logged[i];
        }
    }
}

TEST_F(JPlanBuilderTest, ATargetWithoutIdentityGetsAFreshOneForEachTlsStageAndKeepsNone) {
    JPlanFixture fixture;
    // Two TLS stages for the same target, which has no identity of its own.
    fixture.builder.appendSslConnector("SSL", false);
    fixture.builder.appendSslConnector("SSL", false);
    ASSERT_EQ(fixture.real->serverIds.size(), 2u);
    // Each stage gets a fresh 16-byte identity, the two differ, and neither is stored back: the
    // target's serverId stays null.
    EXPECT_EQ(fixture.real->serverIds[0].size(), 16u);
    EXPECT_EQ(fixture.real->serverIds[1].size(), 16u);
    EXPECT_NE(fixture.real->serverIds[0], fixture.real->serverIds[1]);
    EXPECT_EQ(fixture.target.serverId, nullptr);
    EXPECT_EQ(fixture.real->hostNames, (std::vector<std::string>{"target.test", "target.test"}));
}

TEST_F(JPlanBuilderTest, ATargetIdentityAndHostNameGoToTheFactoryAsTheyAre) {
    JPlanFixture fixture;
    // A 7-byte identity block, exactly the text "group 7" without its terminator, reaches the
    // factory unchanged.
    fixture.target.serverId = std::make_shared<QDMemBlock>("group 7", 7);
    fixture.target.address = std::make_shared<JAddress>(nullptr, QDString(), 0x7F000001, jscheduler::IPV6{});
    // Imitation is preferred, so the call is recorded by the fake factory.
    fixture.builder.appendSslConnector("SSL", true);
    EXPECT_EQ(fixture.fake->serverIds, (std::vector<std::string>{"group 7"}));
    // This address has no host name and is built with the four-argument constructor, so the
    // expected name is empty, as for a service server's literal.
    EXPECT_EQ(fixture.fake->hostNames, (std::vector<std::string>{""}));
    EXPECT_EQ(fixture.manager->getSocketFlags(), 0x8u);
}

// A target given by its literal address alone: a service server's leaves the name empty (any name of
// the service's domain); one whose literal names its peer (a web server) gets the literal, of the
// family the plan connects over, so that the certificate's IP address entries are checked. A host
// name always wins.
TEST_F(JPlanBuilderTest, TheTlsConnectorExpectsTheHostNameOrTheLiteralThatNamesThePeer) {
    const jscheduler::IPV6 loopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // An all-zero IPv6 value, used in the rows that give only an IPv4 literal.
    const jscheduler::IPV6 none6{};
    const jscheduler::IPV4 loopback4 = htonl(INADDR_LOOPBACK);
    // Each row gives the host name, both literals, the plan's family and the peer switch; expected
    // is the one name the real factory must receive. For example, "IPv6 alone on an IPv4 plan" has
    // a zero IPv4 value and still expects "::1".
    const struct {
        const char* what;
        const char* host;
        jscheduler::IPV4 ipv4;
        jscheduler::IPV6 ipv6;
        bool useIpv6;
        bool literalNamesPeer;
        const char* expected;
    } cases[] = {
        {"a name", "target.test", loopback4, none6, false, true, "target.test"},
        {"IPv4 naming the peer", "", loopback4, none6, false, true, "127.0.0.1"},
        {"IPv4 of a service server", "", loopback4, none6, false, false, ""},
        {"IPv6 naming the peer", "", 0, loopback6, true, true, "::1"},
        {"IPv6 alone on an IPv4 plan", "", 0, loopback6, false, true, "::1"},
        {"both on an IPv4 plan", "", loopback4, loopback6, false, true, "127.0.0.1"},
        {"both on an IPv6 plan", "", loopback4, loopback6, true, true, "::1"},
        {"IPv6 of a service server", "", 0, loopback6, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JPlanFixture fixture;
        // The fifth constructor argument is the switch saying that the literal names its peer.
        fixture.target.address =
            std::make_shared<JAddress>(nullptr, QDString(c.host), c.ipv4, c.ipv6, c.literalNamesPeer);
        fixture.target.useIpv6 = c.useIpv6;
        // Real TLS is asked for, so every row is read from the real factory's record.
        fixture.builder.appendSslConnector("SSL", false);
        EXPECT_EQ(fixture.real->hostNames, (std::vector<std::string>{c.expected}));
    }
}

}  // namespace
}  // namespace sockets::jinet
