// HTTPS over IPv6 through the library's exported functions: every server reached over IPv6 stays
// reachable, whatever the run reached before it and whatever the detection learned there. The
// servers are `openssl s_server` on ::1 (and on the rig's IPv4 address where a case needs one).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <string>

#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "tests/integration/PublicHttpRig.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificateShapes.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using ::testing::StartsWith;

// Ample for a TLS exchange on loopback, and below the five seconds a connection coordinator waits
// before it reports that every attempt failed: a request that reaches its server only after a failed
// attempt and a new detection runs out here.
constexpr uint32_t kRequestMs = 4000;

class PublicHttpIpv6Test : public ::testing::Test {
protected:
    // The leaf for address literals: IP entries 127.0.0.1 and ::1.
    static const TestCertificate& addressLeaf() {
        static const TestLeafShapes leaves = TestLeafShapes::issue(
            *TestCertificateSet::instance().intermediate, TestCertificateSet::instance().leafKey);
        return *leaves.address;
    }

    // s_server answering "GET /" with its status page, on accept ("address:port", port 0: the
    // system's choice), with leaf and the test chain. A fatal failure when it does not listen.
    static void serve(OpensslTlsServer& server, const TestCertificate& leaf, const std::string& accept) {
        ASSERT_TRUE(server.start(leaf, {TestCertificateSet::instance().intermediate.get()}, {"-www"}, accept))
            << server.process().output();
    }

    // What a GET of url hears: the recording handler's first line.
    static std::string get(const std::string& url) {
        endpoint::http::testing::RecordingSimpleHandler handler;
        const vantor::types::RefPtr<vantor::http::IHttpSession> session = PublicHttpRig::newSession();
        vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
        EXPECT_EQ(
            session->sendSimpleRequest(PublicHttpRig::newRequest(vantor::http::eHttpMethodGet, url).get(),
                                       kRequestMs, nullptr, &handler, active.ref()),
            2000u);
        EXPECT_TRUE(handler.log.waitFor(1)) << url;
        return handler.log.lines().empty() ? std::string() : handler.log.lines().front();
    }

    static std::string ipv6Url(const OpensslTlsServer& server) {
        return "https://[::1]:" + std::to_string(server.port()) + "/";
    }

    PublicHttpRig rig_;
};

// The run's first server and a second one, each by its address.
TEST_F(PublicHttpIpv6Test, TwoIpv6ServersInOneRun) {
    OpensslTlsServer first;
    OpensslTlsServer second;
    ASSERT_NO_FATAL_FAILURE(serve(first, addressLeaf(), "[::1]:0"));
    ASSERT_NO_FATAL_FAILURE(serve(second, addressLeaf(), "[::1]:0"));
    ASSERT_NO_FATAL_FAILURE(rig_.startCold());

    EXPECT_THAT(get(ipv6Url(first)), StartsWith("response 200 ok ["));
    EXPECT_THAT(get(ipv6Url(second)), StartsWith("response 200 ok ["));
    EXPECT_THAT(get(ipv6Url(first)), StartsWith("response 200 ok ["));
}

// A name that the resolver answers with ::1 alone, after the run reached a server over IPv4.
TEST_F(PublicHttpIpv6Test, ANameWithOnlyAnIpv6Address) {
    OpensslTlsServer server;
    ASSERT_NO_FATAL_FAILURE(serve(server, PublicHttpRig::localhostLeaf(), "[::1]:0"));
    ASSERT_NO_FATAL_FAILURE(rig_.start());
    rig_.resolver().answer({{AF_INET6, "::1"}});

    EXPECT_THAT(get(PublicHttpRig::url(server.port(), "/")), StartsWith("response 200 ok ["));
}

// An IPv6 server after an IPv4 one on another port: one the detection did not run for.
TEST_F(PublicHttpIpv6Test, Ipv4ThenIpv6OnAnotherPort) {
    OpensslTlsServer server;
    ASSERT_NO_FATAL_FAILURE(serve(server, addressLeaf(), "[::1]:0"));
    ASSERT_NO_FATAL_FAILURE(rig_.start());

    EXPECT_THAT(get(ipv6Url(server)), StartsWith("response 200 ok ["));
}

// An IPv6 server after an IPv4 one on the same port: the connection spec detected on the IPv4 server
// is handed out for it, and for the IPv4 server again after it.
TEST_F(PublicHttpIpv6Test, Ipv4ThenIpv6OnTheSamePort) {
    OpensslTlsServer ipv6Server;
    OpensslTlsServer ipv4Server;
    ASSERT_NO_FATAL_FAILURE(serve(ipv6Server, addressLeaf(), "[::1]:0"));
    ASSERT_NO_FATAL_FAILURE(serve(ipv4Server, PublicHttpRig::localhostLeaf(),
                                  rig_.host() + ":" + std::to_string(ipv6Server.port())));
    ASSERT_NO_FATAL_FAILURE(rig_.startCold());
    const std::string ipv4Url = PublicHttpRig::url(ipv4Server.port(), "/");

    EXPECT_THAT(get(ipv4Url), StartsWith("response 200 ok ["));
    EXPECT_THAT(get(ipv6Url(ipv6Server)), StartsWith("response 200 ok ["));
    EXPECT_THAT(get(ipv4Url), StartsWith("response 200 ok ["));
}

}  // namespace
}  // namespace qdtest
