// HTTPS over IPv6 through the library's exported functions: every server reached over IPv6 stays
// reachable, whatever the run reached before it and whatever the detection learned there, and so does
// a name with addresses of both families, whichever of them its server listens on. The servers are
// `openssl s_server` on ::1 (and on the rig's IPv4 address where a case needs one).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <string>
#include <vector>

#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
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

// The leaf for address literals: IP entries 127.0.0.1 and ::1.
const TestCertificate& addressLeaf() {
    static const TestLeafShapes leaves = TestLeafShapes::issue(*TestCertificateSet::instance().intermediate,
                                                               TestCertificateSet::instance().leafKey);
    return *leaves.address;
}

// s_server answering "GET /" with its status page, on accept ("address:port", port 0: the system's
// choice), with leaf and the test chain. A fatal failure when it does not listen.
void serve(OpensslTlsServer& server, const TestCertificate& leaf, const std::string& accept) {
    ASSERT_TRUE(server.start(leaf, {TestCertificateSet::instance().intermediate.get()}, {"-www"}, accept))
        << server.process().output();
}

// What a GET of url hears: the recording handler's first line.
std::string get(const std::string& url) {
    endpoint::http::testing::RecordingSimpleHandler handler;
    const vantor::types::RefPtr<vantor::http::IHttpSession> session = PublicHttpRig::newSession();
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    EXPECT_EQ(session->sendSimpleRequest(PublicHttpRig::newRequest(vantor::http::eHttpMethodGet, url).get(),
                                         kRequestMs, nullptr, &handler, active.ref()),
              2000u);
    EXPECT_TRUE(handler.log.waitFor(1)) << url;
    return handler.log.lines().empty() ? std::string() : handler.log.lines().front();
}

std::string ipv6Url(const OpensslTlsServer& server) {
    return "https://[::1]:" + std::to_string(server.port()) + "/";
}

class PublicHttpIpv6Test : public ::testing::Test {
protected:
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

// A name the resolver answers with an address of each family, the rig's and ::1, whose server listens
// on one of them only, moves from one to the other on the same port between requests, or listens on
// neither. Each row is a run of its own, whose first request is the run's first (the detection finds
// how to reach the server, trying each family on its own) or follows one that reached another server
// over IPv4 (the request then connects by the spec learned there). A refused family leaves the other
// one to try, within the request's time-out; a name whose families both refuse still ends as a
// connection that was not made, at the time-out.
TEST(PublicHttpDualStackTest, ANameWithAddressesOfBothFamiliesIsReachedOnEither) {
    enum Listens { eIpv4, eIpv6, eNeither };
    const struct {
        const char* name;
        bool first;                    // the row's first request is the run's
        std::vector<Listens> servers;  // where the server listens for each request in turn, one port
    } rows[] = {
        {"IPv6 alone, the run's first request", true, {eIpv6}},
        {"IPv6 alone, after a request elsewhere", false, {eIpv6}},
        {"IPv4 alone, the run's first request", true, {eIpv4}},
        {"IPv4 alone, after a request elsewhere", false, {eIpv4}},
        {"from IPv6 to IPv4 and back", true, {eIpv6, eIpv4, eIpv6}},
        {"from IPv4 to IPv6 and back", true, {eIpv4, eIpv6, eIpv4}},
        {"neither, the run's first request", true, {eNeither}},
        {"neither, after a request elsewhere", false, {eNeither}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PublicHttpRig rig;
        const std::vector<sockets::jscheduler::JScriptedResolver::Entry> both = {
            {AF_INET, rig.host().c_str()}, {AF_INET6, "::1"}};
        if (row.first) {
            rig.resolver().answer(both);
            ASSERT_NO_FATAL_FAILURE(rig.startCold());
        } else {
            ASSERT_NO_FATAL_FAILURE(rig.start());
            rig.resolver().answer(both);
        }
        uint16_t port = 0;  // the first server's choice
        for (const Listens listens : row.servers) {
            if (listens == eNeither) {
                const sockets::jscheduler::JRefusingPort refusing(rig.address());
                EXPECT_THAT(get(PublicHttpRig::url(refusing.port, "/")),
                            StartsWith("failure 2302 Timed out wating for connection to host"));
                continue;
            }
            OpensslTlsServer server;
            ASSERT_NO_FATAL_FAILURE(
                serve(server, PublicHttpRig::localhostLeaf(),
                      (listens == eIpv4 ? rig.host() : "[::1]") + ":" + std::to_string(port)));
            port = server.port();
            EXPECT_THAT(get(PublicHttpRig::url(port, "/")), StartsWith("response 200 ok ["))
                << (listens == eIpv4 ? "over IPv4" : "over IPv6");
        }
    }
}

}  // namespace
}  // namespace qdtest
