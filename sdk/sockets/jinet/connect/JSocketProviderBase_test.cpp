/*
 * Drives the blocking connect through two providers in three cases: a flag already set, no flag,
 * and two addresses where only the second has a listener. BlockingRig holds the configuration, the
 * HTTP protocol compiler and the spec provider that each provider is given. Each test declares the
 * rig before the provider, so the rig outlives it.
 */
#include "sockets/jinet/connect/JSocketProviderBase.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JJediSocketProvider.h"
#include "sockets/jinet/connect/JSimpleSocketProvider.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JCompilingSpecProvider.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"

namespace sockets::jinet {
namespace {

// An address with no host name, only the IPv4 literal.
JAddressPtr literal(jscheduler::IPV4 address) {
    return std::make_shared<JAddress>(nullptr, QDString(), address, jscheduler::IPV6{});
}

// Host-order a.b.c.d in network order.
constexpr jscheduler::IPV4 ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // For example, ipv4(127, 0, 0, 2) is 0x0200007F, the same value the concurrency test passes
    // for that address.
    return a | (b << 8) | (c << 16) | (d << 24);
}

struct BlockingRig {
    BlockingRig() {
        spec->type = eConnectionDirect;
        spec->protocol = eProtocolHttp;
        // The spec provider keeps a pointer to protocol, which is declared before it and so is
        // destroyed after it.
        specProvider->setCompiler(&protocol);
    }
    template <class TProvider>
    void setUp(TProvider& provider) {
        provider.setConfig(&config);
        provider.setSpecProvider(specProvider);
    }

    JInetConfig config;
    JInetProtocolHttp protocol;
    const std::shared_ptr<testing::JCompilingSpecProvider> specProvider =
        std::make_shared<testing::JCompilingSpecProvider>();
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
};

TEST(JSocketProviderBaseTest, AFlagSetBeforeAnyResultCancelsWith2028) {
    BlockingRig rig;
    JSimpleSocketProvider provider("FFO", true, literal(ipv4(127, 0, 0, 2)), false);
    rig.setUp(provider);
    const std::atomic<bool> cancel{true};
    jscheduler::JSocketPtr socket;
    EXPECT_EQ(provider.connect(60000, socket, &cancel).getCode(), 2028u);
    EXPECT_EQ(socket, nullptr);
    // The flag is seen before the first scheduler pass. The only spec calls are therefore the
    // request made as the connect started and its withdrawal.
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
}

TEST(JSocketProviderBaseTest, WithoutAFlagItWaitsForTheBindersReport) {
    BlockingRig rig;
    JSimpleSocketProvider provider("FFO", true, literal(ipv4(127, 0, 0, 2)), false);
    rig.setUp(provider);
    jscheduler::JSocketPtr socket;
    // No answer is set up for the spec request here, so the result is whatever the binder reports,
    // not the cancel code.
    EXPECT_EQ(provider.connect(100, socket, nullptr).getCode(), 2024u);
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
}

TEST(JSocketProviderBaseTest, AClosedPortThenALiveOneConnectsTheSecondWithItsIndex) {
    jscheduler::JSocket server;
    ASSERT_EQ(server.createIPv4(true).getCode(), 2000u);
    // Port 0 lets the system pick a free port. getsockname reads it back, and ntohs turns it to
    // host order for the spec.
    ASSERT_EQ(server.bind("127.0.0.3", 0).getCode(), 2000u);
    ASSERT_EQ(server.listen(4).getCode(), 2000u);
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    ASSERT_EQ(::getsockname(server.getDescriptor(), reinterpret_cast<sockaddr*>(&bound), &length), 0);

    BlockingRig rig;
    rig.spec->port = ntohs(bound.sin_port);
    rig.specProvider->answerAtOnce(rig.spec);
    const auto provider = std::make_shared<JJediSocketProvider>();
    rig.setUp(*provider);
    provider->setAddresses({literal(ipv4(127, 0, 0, 2)), literal(ipv4(127, 0, 0, 3))});
    jscheduler::JSocketPtr socket;
    // Set to 99 so that the check below shows connect wrote the index.
    uint32_t index = 99;
    ASSERT_EQ(provider->connect(30000, false, false, socket, -1, &index, nullptr).getCode(), 2000u);
    EXPECT_EQ(index, 1u);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->getPeerAddress().getFamily(), AF_INET);
    EXPECT_EQ(provider->getLastIndex(), 1);
}

}  // namespace
}  // namespace sockets::jinet
