/*
 * Tests server validation and the socket provider creators. A table drives validateServers through
 * address, name and port combinations, checking the result code, the resulting targets and the
 * log. Single-server checks follow for validateServer. A fixture then installs a configuration, an
 * address resolver and scripted connection-spec provider creators into a JInetInstance. Against
 * that fixture the tests check install and lookup codes, the authentication provider's lifetime,
 * the order in which each creator's spec provider is set up, and the reuse creator's
 * address-family check.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/interface/JFfoSocketProviderCreator.h"
#include "sockets/jinet/interface/JHttpExchangeProviderCreator.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JJediSocketProviderCreator.h"
#include "sockets/jinet/interface/JProbeSocketProviderCreator.h"
#include "sockets/jinet/interface/JReuseSocketProviderCreator.h"
#include "sockets/jinet/interface/JServerValidation.h"
#include "sockets/jinet/interface/JUdpSocketProviderCreator.h"
#include "sockets/jinet/interface/JWebSocketSocketProviderCreator.h"
#include "sockets/jinet/interface/testing/JScriptedSpecProviderCreator.h"

namespace sockets::jinet {
namespace {

std::vector<std::string> describeAll(const JAddressList& targets) {
    std::vector<std::string> texts;
    for (const JAddressPtr& target : targets) {
        texts.push_back(std::string(target->getHostName().c_str()) + "|" +
                        std::to_string(target->getIPv4Address()));
    }
    return texts;
}

// Compares whole messages, so a trailing newline must be part of the expected text (see "empty
// host\n" below).
bool logged(const QDLogCapture& log, const std::string& message) {
    const std::vector<std::string> messages = log.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// One row of the validation table: the inputs, then the expected code, the expected targets, a
// message to look for and whether the invalid-address warning must appear.
struct ValidationCase {
    const char* name;
    TAddressList addresses;
    TAddressList hostNames;
    TPortList ports;
    QDResultCode code;
    std::vector<std::string> targets;  // host|IPv4 (network order) of each target
    const char* line;                  // logged after "f: "; null: none checked
    bool warned;
};

// Each row runs with its own log capture. A message logged by an earlier row therefore cannot
// satisfy a later one.
TEST(JServerValidationTest, ValidatesTheServersPerTheTable) {
    const uint32_t loopback2 = 0x0200007Fu;  // 127.0.0.2 in network order
    const std::vector<ValidationCase> cases = {
        {"two host names, no addresses: one target per name",
         {},
         {"a.test", "b.test"},
         {443},
         2000,
         {"a.test|0", "b.test|0"},
         nullptr,
         false},
        {"one literal and two names: the first target has both",
         {"127.0.0.2"},
         {"a.test", "b.test"},
         {443},
         2000,
         {"a.test|" + std::to_string(loopback2), "b.test|0"},
         nullptr,
         false},
        {"entries that are no literal, without a name, are dropped with a warning",
         {"127.0.0.2", "not an address", "300.1.1.1"},
         {},
         {443},
         2000,
         {"|" + std::to_string(loopback2)},
         "invalid address(es) encountered",
         true},
        {"only unusable entries", {"x", ""}, {"", ""}, {443}, 2005, {}, "no valid addresses", false},
        {"both lists empty",
         {},
         {},
         {443},
         2005,
         {},
         "both hostname and IPv4 addresses lists are empty",
         false},
        {"an empty port list is refused before any address",
         {"x"},
         {},
         {},
         2005,
         {},
         "empty port list",
         false},
    };
    // SCOPED_TRACE tags any failure with the row's name.
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDLogCapture log;
        ASSERT_TRUE(log.attach());
        JAddressList targets;
        // "f" is the prefix of every logged message, hence the "f: " in the expectations. The
        // false argument selects service servers rather than web servers (see the next test).
        EXPECT_EQ(validateServers("f", nullptr, c.addresses, c.hostNames, c.ports, false, targets).getCode(),
                  c.code);
        EXPECT_EQ(describeAll(targets), c.targets);
        if (c.line != nullptr) {
            EXPECT_TRUE(logged(log, std::string("f: ") + c.line));
        }
        // Checked on every row, including rows with their own expected line, so a stray warning
        // fails as much as a missing one.
        EXPECT_EQ(logged(log, "f: invalid address(es) encountered"), c.warned);
    }
}

// The targets of the HTTPS creator's web servers are checked against their literals over TLS; those
// of the others against the service's domain.
TEST(JServerValidationTest, TheLiteralsOfWebServersNameTheirTlsPeers) {
    // Runs once for each value of the web flag.
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "web servers" : "service servers");
        JAddressList targets;
        // One literal-only entry and one name-only entry yield two targets. Both must carry the
        // flag, not just the one with the literal.
        ASSERT_EQ(validateServers("f", nullptr, {TAddress("127.0.0.2"), TAddress()},
                                  {TAddress(), TAddress("a.test")}, {443}, web, targets)
                      .getCode(),
                  2000u);
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0]->literalNamesPeer(), web);
        EXPECT_EQ(targets[1]->literalNamesPeer(), web);
    }
}

// One capture for the whole test: each check only needs its message to appear somewhere in what
// has been logged so far.
TEST(JServerValidationTest, ValidatesTheOneServerOfTheSimpleCreators) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    JAddressPtr target;
    // The port list is checked first, so an empty host with no ports reports the port list, not
    // the host.
    EXPECT_EQ(validateServer("f", nullptr, TAddress(), TAddress(), {}, target).getCode(), 2005u);
    EXPECT_TRUE(logged(log, "f: empty port list"));
    EXPECT_EQ(validateServer("f", nullptr, TAddress(), TAddress(), {80}, target).getCode(), 2005u);
    EXPECT_TRUE(logged(log, "f: empty host\n"));
    // A name passed where the literal belongs is refused rather than resolved.
    EXPECT_EQ(
        validateServer("f", nullptr, TAddress("no-such-host.invalid"), TAddress(), {80}, target).getCode(),
        2005u);
    EXPECT_TRUE(logged(log, "f: invalid host IPv4 address\n"));
    // A literal plus a name gives one target holding both.
    ASSERT_EQ(validateServer("f", nullptr, TAddress("127.0.0.2"), TAddress("a.test"), {80}, target).getCode(),
              2000u);
    EXPECT_EQ(describeAll({target}), std::vector<std::string>{"a.test|" + std::to_string(0x0200007Fu)});
}

// An instance with a configuration, an address resolver and the scripted connection-spec provider creators.
class JSocketProviderCreatorsTest : public ::testing::Test {
protected:
    // Every install must answer 2000. The spec creators cover ids 100–104 and 106; 105 and 107 are
    // not installed.
    void SetUp() override {
        ASSERT_EQ(instance.installService(std::make_shared<JInetConfig>()).getCode(), 2000u);
        ASSERT_EQ(instance.installService(std::make_shared<JAddressResolver>()).getCode(), 2000u);
        for (const uint32_t id : {100u, 101u, 102u, 103u, 104u, 106u}) {
            creators.push_back(std::make_shared<testing::JScriptedSpecProviderCreator>(id, nullptr, nullptr));
            ASSERT_EQ(instance.installService(creators.back()).getCode(), 2000u);
        }
    }
    // Maps a spec creator id to its slot in creators: 100–103 go to 0–3, 104 to 4, and 106 to 5
    // because 105 was skipped. Only those six ids are valid here.
    const testing::JScriptedSpecProviderCreator& specCreator(uint32_t id) const {
        return *creators[id == 106 ? 5 : id == 104 ? 4 : id - 100];
    }

    JInetInstance instance;
    std::vector<std::shared_ptr<testing::JScriptedSpecProviderCreator>> creators;
};

// Before the HTTPS creator (114) is installed, a lookup gives 2018. A second install of the same
// kind is refused with 2009, and the first stays usable.
TEST_F(JSocketProviderCreatorsTest, MissingCreatorsGive2018AndATakenIdGives2009) {
    IHttpsSocketProviderPtr https;
    EXPECT_EQ(instance.createSocketProvider(114, {"127.0.0.2"}, {}, {443}, https).getCode(), 2018u);
    ASSERT_EQ(instance.installService(std::make_shared<JHttpsSocketProviderCreator>()).getCode(), 2000u);
    EXPECT_EQ(instance.installService(std::make_shared<JHttpsSocketProviderCreator>()).getCode(), 2009u);
    ASSERT_EQ(instance.createSocketProvider(114, {"127.0.0.2"}, {}, {443}, https).getCode(), 2000u);
    EXPECT_NE(https, nullptr);
}

// setConfig(nullptr) is called before the count is checked. The count of 2 is the test's reference
// plus the creator's; after the creator is destroyed only the test's remains.
TEST_F(JSocketProviderCreatorsTest, DestroyingACreatorReleasesOnlyItsAuthenticationProvider) {
    const auto authProvider = std::make_shared<JAuthProvider>();
    auto creator = std::make_shared<JHttpsSocketProviderCreator>();
    creator->setAuthProvider(authProvider);
    creator->setConfig(nullptr);
    EXPECT_EQ(authProvider.use_count(), 2);
    creator.reset();
    EXPECT_EQ(authProvider.use_count(), 1);
}

// Each scripted spec provider records the names of its set-up steps in order. Detecting providers
// end with "start", UDP's is never started, and the probe and fast-failover providers get one
// target.
TEST_F(JSocketProviderCreatorsTest, EveryCreatorMakesItsProviderWithItsSpecProviderSetUpInOrder) {
    struct Made {
        uint32_t creatorId;
        uint32_t specCreatorId;
        std::vector<std::string> setUp;
    };
    // "ports 1" and "targets 2" are the sizes of the lists handed over: one port, two addresses.
    const std::vector<std::string> detecting = {"config", "store", "auth", "ports 1", "targets 2", "start"};
    const std::vector<std::string> plain = {"config", "store", "auth", "ports 1", "targets 2"};
    const std::vector<std::string> oneTarget = {"config", "store", "auth", "ports 1", "targets 1"};
    // Installs creator ids 108–111 and 113–115; the reuse creator (112) is left out here.
    for (const IJInetServicePtr& creator : std::vector<IJInetServicePtr>{
             std::make_shared<JJediSocketProviderCreator>(), std::make_shared<JUdpSocketProviderCreator>(),
             std::make_shared<JProbeSocketProviderCreator>(), std::make_shared<JFfoSocketProviderCreator>(),
             std::make_shared<JHttpExchangeProviderCreator>(),
             std::make_shared<JHttpsSocketProviderCreator>(),
             std::make_shared<JWebSocketSocketProviderCreator>()}) {
        ASSERT_EQ(instance.installService(creator).getCode(), 2000u);
    }
    // Two literals without names, so the list-based creators pass two targets to their spec
    // providers.
    const TAddressList two{"127.0.0.2", "127.0.0.3"};
    ISocketProviderPtr jedi;
    ISocketProviderPtr udp;
    ISimpleSocketProviderPtr probe;
    ISimpleSocketProviderPtr ffo;
    IHttpExchangeProviderPtr exchange;
    IHttpsSocketProviderPtr https;
    IWebSocketSocketProviderPtr webSocket;
    EXPECT_EQ(instance.createSocketProvider(108, two, {}, {443}, jedi).getCode(), 2000u);
    EXPECT_EQ(instance.createSocketProvider(109, two, {}, {443}, udp).getCode(), 2000u);
    // The probe and fast-failover creators take one address and one name, hence "targets 1".
    EXPECT_EQ(instance.createSocketProvider(110, TAddress("127.0.0.2"), TAddress(), {443}, probe).getCode(),
              2000u);
    EXPECT_EQ(instance.createSocketProvider(111, TAddress("127.0.0.2"), TAddress(), {443}, ffo).getCode(),
              2000u);
    EXPECT_EQ(instance.createSocketProvider(113, two, {}, {443}, exchange).getCode(), 2000u);
    EXPECT_EQ(instance.createSocketProvider(114, two, {}, {443}, https).getCode(), 2000u);
    EXPECT_EQ(instance
                  .createSocketProvider(115, two, {}, {443}, QDString("h"), QDString("/"), QDString(),
                                        JInetInterface::THttpHeaderList(), false, false, webSocket)
                  .getCode(),
              2000u);
    EXPECT_TRUE(jedi && udp && probe && ffo && exchange && https && webSocket);
    // The WebSocket provider shares the HTTPS provider's connection-spec provider, which gets its addresses
    // too.
    std::vector<std::string> sharedHttps = detecting;
    // The extra step comes after "start": the WebSocket lookup adds its addresses to the already
    // started shared provider.
    sharedHttps.push_back("targets 2");
    // Which spec creator each creator must have used: for example 108 uses 100, 109 uses 103, and
    // both 110 and 111 use 101.
    const std::vector<Made> expected = {
        {108, 100, detecting}, {109, 103, plain},     {110, 101, oneTarget},
        {111, 101, oneTarget}, {113, 104, detecting}, {114, 106, sharedHttps},
    };
    // Only one HTTPS spec provider is made, even though both 114 and 115 asked for one.
    EXPECT_EQ(specCreator(106).made.size(), 1u);
    // Per slot, how many made providers have been matched so far. For example, 110 is checked
    // against the first provider of 101 and 111 against the second.
    std::vector<size_t> taken(6, 0);
    for (const Made& made : expected) {
        SCOPED_TRACE(made.creatorId);
        const auto& specCreator = this->specCreator(made.specCreatorId);
        // The same slot mapping as specCreator.
        const size_t slot = made.specCreatorId == 106   ? 5
                            : made.specCreatorId == 104 ? 4
                                                        : made.specCreatorId - 100;
        // Stops before indexing past the providers actually made.
        ASSERT_LT(taken[slot], specCreator.made.size());
        EXPECT_EQ(specCreator.made[taken[slot]++]->setUp, made.setUp);
    }
}

// The reuse creator (112) is given an already connected socket and must refuse a target whose
// family differs from the socket's.
TEST_F(JSocketProviderCreatorsTest, TheReuseCreatorTakesATargetOfTheSocketsFamily) {
    ASSERT_EQ(instance.installService(std::make_shared<JReuseSocketProviderCreator>()).getCode(), 2000u);
    // A socket connected over IPv6 loopback.
    jscheduler::JSocket server;
    // Binds port 0 on ::1 so the system picks a free port. The test is skipped where IPv6 loopback
    // is unavailable.
    ASSERT_EQ(server.createIPv6(true).getCode(), 2000u);
    if (server.bind("::1", 0)._isQDResultError()) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    ASSERT_EQ(server.listen(1).getCode(), 2000u);
    sockaddr_in6 bound{};
    socklen_t length = sizeof(bound);
    // Reads back the port the system chose.
    ASSERT_EQ(::getsockname(server.getDescriptor(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const auto socket = std::make_shared<jscheduler::JSocket>();
    ASSERT_EQ(socket->createIPv6(true).getCode(), 2000u);
    // Converts sin6_port from network order before passing it to connect.
    ASSERT_EQ(socket->connect("::1", ntohs(bound.sin6_port), 5000).getCode(), 2000u);
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    ISimpleSocketProviderPtr provider;
    // An IPv4 target for an IPv6 socket gives 2005 and the logged message.
    EXPECT_EQ(
        instance.createSocketProvider(112, TAddress("127.0.0.2"), 443, socket, false, provider).getCode(),
        2005u);
    EXPECT_TRUE(logged(log, "Invalid target IPv6 address"));
    // A ::1 target matches the socket's family. Exactly one provider of spec creator 102 is made
    // for it.
    ASSERT_EQ(instance.createSocketProvider(112, TAddress("::1"), 443, socket, false, provider).getCode(),
              2000u);
    EXPECT_EQ(specCreator(102).made.size(), 1u);
}

}  // namespace
}  // namespace sockets::jinet
