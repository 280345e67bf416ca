/*
 * Exercises the factory against a real network instance made afresh for each test. One test
 * installs an HTTPS installer with an explicit direct spec and a fake link monitor. It then
 * inspects the made agent through the test peer: socket provider, monitor, scheduler id and the
 * host factory's bandwidth factory. The other test keeps only the default installer and expects
 * the provider's failure to pass up with no agent made.
 */
#include "comm/http/HttpsServerAgentFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "comm/http/HttpsManagedHostFactory.h"
#include "comm/http/HttpsServerAgent.h"
#include "comm/http/testing/HttpsServerAgentTestPeer.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"

namespace comm::http {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;

constexpr int32_t kSchedulerId = -7;

// Counts nothing: only handed on.
class UnusedBandwidthStreamFactory : public IHttpBandwidthStreamFactory {
public:
    QDResult createStream(sockets::jscheduler::IScheduler* /*scheduler*/,
                          IHttpBandwidthStreamPtr& /*stream*/) override {
        return QDError::eNotImplemented;
    }
};

// One loopback address with empty name fields on port 443, the port of the HTTPS spec the first
// test installs.
io::ffo::CFFOAddressSet localServer() {
    io::ffo::CFFOAddressSet servers;
    servers.add(QDString("127.0.0.1"), QDString(""), QDString(""));
    servers.ports.push_back(443);
    return servers;
}

// A network instance of its own with the default services.
class HttpsServerAgentFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        JInetInterface::initialize();
        // Fills instance with a fresh id, which the next call needs before it can populate that
        // instance with default services.
        JInetInterface::createInstanceWithNewId(instance);
        JInetInterface::createInstance(instance, JInetInterface::createDefaultInstaller());
    }
    void TearDown() override {
        // Destroys the instance before shutting the interface down, reversing SetUp's order.
        JInetInterface::destroyInstance(instance);
        JInetInterface::shutdown();
    }

    QDResult create(const IHttpBandwidthStreamFactoryPtr& bandwidth, IHttpServerAgentPtr& agent) {
        // The signed instance id is cast to the factory's unsigned parameter, and the factory
        // casts it back, so the same id reaches the network layer.
        return HttpsServerAgentFactory().createServerAgent(localServer(), static_cast<uint32_t>(instance),
                                                           kSchedulerId, bandwidth, agent);
    }

    int32_t instance = 0;
};

TEST_F(HttpsServerAgentFactoryTest, MakesAnAgentOverTheInstancesSocketProviderAndLinkMonitor) {
    auto spec = std::make_shared<sockets::jinet::ConnectionSpec>();
    spec->type = sockets::jinet::eConnectionDirect;
    spec->protocol = sockets::jinet::eProtocolHttps;
    spec->port = 443;
    // This installer supplies the HTTPS socket provider the factory asks for; without it creation
    // fails as in the second test.
    ASSERT_EQ(JInetInterface::installService(instance, JInetInterface::createHttpsInstallerExplicitSpec(spec))
                  .getCode(),
              QDError::eNoError);
    const auto monitor = std::make_shared<sockets::jinet::testing::JFakeLinkMonitor>();
    ASSERT_EQ(JInetInterface::installService(instance, monitor).getCode(), QDError::eNoError);
    const auto bandwidth = std::make_shared<UnusedBandwidthStreamFactory>();

    IHttpServerAgentPtr made;
    ASSERT_EQ(create(bandwidth, made).getCode(), QDError::eNoError);
    // The concrete type is needed for the test peer to read the agent's private parts.
    const auto agent = std::dynamic_pointer_cast<HttpsServerAgent>(made);
    ASSERT_NE(agent, nullptr);
    EXPECT_NE(HttpsServerAgentTestPeer::socketProvider(*agent), nullptr);
    EXPECT_EQ(HttpsServerAgentTestPeer::linkMonitor(*agent), monitor);
    EXPECT_EQ(HttpsServerAgentTestPeer::schedulerId(*agent), kSchedulerId);
    const auto hosts =
        std::dynamic_pointer_cast<HttpsManagedHostFactory>(HttpsServerAgentTestPeer::hostFactory(*agent));
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->getBandwidthStreamFactory(), bandwidth);
}

TEST_F(HttpsServerAgentFactoryTest, AnInstanceWithoutHttpsSocketProvidersGetsNoAgent) {
    IHttpServerAgentPtr agent;
    // A null bandwidth factory is enough because the socket provider fails before the host factory
    // is made.
    EXPECT_EQ(create(nullptr, agent).getCode(), QDError::eNotImplemented);
    EXPECT_EQ(agent, nullptr);
}

}  // namespace
}  // namespace comm::http
