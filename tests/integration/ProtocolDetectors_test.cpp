// The protocol objects' detectors against real peers on loopback: each made by its protocol object
// through the detector factory and run by its own start, so the factory's record and listener
// wiring carry a real connection: HTTPS direct to openssl s_server on the port the list names,
// HTTPS through danted as SOCKS 4 proxy on the first listed port, plain HTTP verified by its ping
// against a scripted peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <cstdint>
#include <memory>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/testing/JDetectRig.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/support/DanteProcess.h"
#include "tests/support/OpensslTlsServer.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectDetectorBase;
using sockets::jinet::JLinearDetectorBase;
using sockets::jinet::JLinearDetectorBasePtr;

// 127.0.0.1 in network order.
constexpr sockets::jscheduler::IPV4 kLoopback = 0x0100007F;
// A port nothing listens on, listed beside the one a detector should take.
constexpr uint32_t kUnusedPort = 9;

class ProtocolDetectorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TLS on every port but 80, so a TLS server on a free port is tried in TLS.
        ASSERT_EQ(network_.config()
                      .setProductConfig(std::make_shared<sockets::jinet::JInetProductConfig>(
                          1, 1, "Software/Vantor/TestProduct", "", "", false, true))
                      .getCode(),
                  2000u);
    }
    void TearDown() override { ERR_clear_error(); }

    // Runs detector against the test leaves' host at address (network order; 127.0.0.1 unless given)
    // until it reports; its final state.
    uint32_t run(JLinearDetectorBase& detector, uint32_t protocol,
                 sockets::jscheduler::IPV4 address = kLoopback) {
        detector.setConfig(&network_.config());
        detector.setProtocol(protocol);
        detector.setTarget(std::make_shared<sockets::jinet::JAddress>(network_.config().getAddressResolver(),
                                                                      QDString(kTlsHost), address,
                                                                      sockets::jscheduler::IPV6{}),
                           nullptr);
        detector.setCollector(&collector_);
        detector.start(&network_.scheduler());
        for (int pass = 0; pass < 3000 && collector_.succeeded + collector_.failed == 0; ++pass) {
            network_.scheduler().runOnce(10);
        }
        EXPECT_EQ(collector_.succeeded + collector_.failed, 1);
        return detector.getState();
    }

    static bool startTlsServer(OpensslTlsServer& server) {
        return server.start(*TestCertificateSet::instance().leaf,
                            {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2"}, "127.0.0.1:0");
    }

    ProxyTestNetwork network_;
    sockets::jinet::testing::JCountingCandidateCollector collector_;
};

TEST_F(ProtocolDetectorsTest, HttpsDirectOnTheListedPortOfATlsServer) {
    OpensslTlsServer server;
    ASSERT_TRUE(startTlsServer(server)) << server.process().output();
    const sockets::jinet::JInetProtocolHttps https;
    const JLinearDetectorBasePtr detector =
        https.createDirectDetector(false, false, {kUnusedPort, server.port()}, 1);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(run(*detector, sockets::jinet::eProtocolHttps), JConnectDetectorBase::eSucceeded);
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionSsl);
    EXPECT_EQ(detector->getSpec()->port, server.port());
    EXPECT_EQ(detector->getSpec()->protocol, sockets::jinet::eProtocolHttps);
}

TEST_F(ProtocolDetectorsTest, HttpsThroughDanteOnTheFirstListedPort) {
    OpensslTlsServer server;
    ASSERT_TRUE(startTlsServer(server)) << server.process().output();
    DanteProcess proxy;
    ASSERT_TRUE(proxy.start()) << proxy.process().output();
    const sockets::jinet::JInetProtocolHttps https;
    const sockets::jinet::JProxyDescriptor socks(sockets::jinet::eProxySocks, QDString(), kLoopback,
                                                 sockets::jscheduler::IPV6{}, proxy.port());
    const JLinearDetectorBasePtr detector =
        https.createProxyDetector(false, false, socks, sockets::jinet::JSpecRank(100),
                                  sockets::jinet::JDetectionFlags(), {server.port(), kUnusedPort});
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(run(*detector, sockets::jinet::eProtocolHttps), JConnectDetectorBase::eSucceeded);
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionSocksProxy);
    EXPECT_EQ(detector->getSpec()->port, server.port());
    EXPECT_EQ(detector->getSpec()->rank.getValue(), 101u);
}

TEST_F(ProtocolDetectorsTest, HttpDirectIsVerifiedByItsPing) {
    peers::ScriptedHttpPeer peer(
        {peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100")});
    ASSERT_NE(peer.port(), 0u);
    const sockets::jinet::JInetProtocolHttp http;
    const JLinearDetectorBasePtr detector = http.createDirectDetector(false, false, {peer.port()}, 0);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(run(*detector, sockets::jinet::eProtocolHttp, htonl(peer.address())),
              JConnectDetectorBase::eSucceeded);
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionDirect);
    EXPECT_TRUE(detector->getExtra()->verified);
    EXPECT_EQ(detector->getSpec()->rank.getValue(), 181u);
}

}  // namespace
}  // namespace qdtest
