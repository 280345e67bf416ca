// HTTPS end to end: a target host name resolved to a loopback address, a plan of a direct stage and
// the installed TLS factory's stage, then HTTP exchanges through the TLS filter against real
// servers and a scripted peer.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/connect/JSslConnectorStage.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using jhttp::JHttpGetClient;
using testing::JTlsPlan;

const qdtest::TestCertificateSet& httpsStageCerts() {
    return qdtest::TestCertificateSet::instance();
}

// The host name of the test leaves.
constexpr char kHost[] = "server.test";

class JSslConnectorStageHttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test root is the system's trust anchor; the embedded roots are the live ones.
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
    }
    void TearDown() override { ERR_clear_error(); }

    // A TLS connection to the host name at port of address; fails the test when there is none.
    jscheduler::JSocketPtr connect(uint16_t port, const std::string& address = "127.0.0.1") {
        resolver_.answer({{AF_INET, address.c_str()}});
        JTlsPlan plan(*config_);
        const auto target =
            std::make_shared<JAddress>(config_->getAddressResolver(), QDString(kHost), 0, jscheduler::IPV6{});
        jscheduler::JSocketPtr socket =
            plan.connect(scheduler_, target, port, QDString(kHost), QDMemBlock("server id 16 byte", 16));
        EXPECT_NE(socket, nullptr) << plan.failure();
        return socket;
    }

    jscheduler::JScriptedResolver resolver_;
    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
};

TEST_F(JSslConnectorStageHttpsTest, OneGetFromOpensslServerReadsTheWholePageUpToItsClose) {
    qdtest::OpensslTlsServer server;
    ASSERT_TRUE(server.start(*httpsStageCerts().leaf, {httpsStageCerts().intermediate.get()},
                             {"-tls1_2", "-www", "-naccept", "1"}))
        << server.process().output();
    const jscheduler::JSocketPtr socket = connect(server.port());
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->getFlags(), 0x11u);
    EXPECT_EQ(resolver_.lastHost(), kHost);

    JHttpGetClient client;
    ASSERT_EQ(client.open(socket, kHost).getCode(), 2000u);
    ASSERT_TRUE(client.get(scheduler_, "/")) << client.failure();
    EXPECT_EQ(client.status(), 200u);
    // The page names the session the server saw, and ends where the server closed.
    const std::string& page = client.body();
    EXPECT_NE(page.find("New, TLSv1.2, Cipher is ECDHE-RSA-AES256-GCM-SHA384"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 24), "</pre></BODY></HTML>\r\n\r\n");
}

TEST_F(JSslConnectorStageHttpsTest, TwoRequestsShareOneKeptAliveConnectionToNginx) {
    qdtest::NginxProcess server;
    ASSERT_TRUE(server.start(
        {{"first.txt", "first file\n"}, {"second.txt", std::string(20000, 's')}},
        qdtest::NginxTls{httpsStageCerts().leaf.get(), {httpsStageCerts().intermediate.get()}, ""}))
        << server.process().output();
    const jscheduler::JSocketPtr socket = connect(server.port());
    ASSERT_NE(socket, nullptr);

    JHttpGetClient client;
    ASSERT_EQ(client.open(socket, kHost).getCode(), 2000u);
    const std::map<std::string, std::string> expected = {{"/first.txt", "first file\n"},
                                                         {"/second.txt", std::string(20000, 's')}};
    for (const auto& [path, body] : expected) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(client.get(scheduler_, path)) << client.failure();
        EXPECT_EQ(client.status(), 200u);
        EXPECT_EQ(client.body(), body);
    }
    EXPECT_GE(socket->getDescriptor(), 0);
}

// A kept connection that holds anything the server sent after the last answer carries no further
// request, wherever those bytes wait when the next exchange starts: with the system, having come
// while the connection sat idle after a receive that came up short (an answer, a close
// notification, or a reset, which holds no byte to count); decoded by the TLS layer, from the record
// that ended the last body or one that came whole in the same read; or as the start of a record
// whose rest has not come, which the TLS layer holds undecoded (its first byte, its header alone,
// all but its last byte). The engine closes the connection when the next exchange starts;
// over a connection of its own, with nothing to replace it, that exchange then fails instead of
// hearing the stray answer, which the server completes only if a request comes.
// So does one on which the TLS layer wrote a record by itself, outside the caller's writes, and that
// record leaves at once and in its place among the connection's records, so that the server reads
// it (each record carries its place in the stream): the refusal of a request for a new handshake
// in the same write as the answer, behind it or before it, or behind a body longer than the
// read-ahead (a server may end the connection over the refusal); the fatal alert over a damaged
// record. A close notification is answered with nothing, and a request for a new handshake that
// comes while the connection idles is never read.
TEST_F(JSslConnectorStageHttpsTest, AKeptConnectionHoldingAnythingSentAfterTheAnswerCarriesNoFurtherRequest) {
    using peers::PeerAction;
    using Extra = PeerAction::TlsExtra;
    const qdtest::TestCertificateSet& certs = httpsStageCerts();
    const peers::PeerTls tls{certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string stray = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray";
    const std::string timeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n\r\n";
    const std::string longBody(5000, 'b');
    // The server sends late: once the test has the whole answer, and the connection idles.
    const auto late = [&](const PeerAction& then) {
        return std::vector<PeerAction>{PeerAction::send(ok), PeerAction::hold(), then};
    };
    const std::string longAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + longBody;
    const std::vector<std::string> refused{"warning no renegotiation"};
    const struct {
        const char* what;
        std::vector<PeerAction> answer;     // to the first request
        std::string body;                   // of the first answer
        bool late;                          // the stray bytes come after the body was read
        std::vector<std::string> alerts{};  // what the server read from the client on the connection
    } cases[] = {
        {"a late 200 while idle", late(PeerAction::send(stray)), "ok", true},
        {"a late 408 that closes, while idle", late(PeerAction::send(timeout)), "ok", true},
        {"a close notification while idle", late(PeerAction::shutdownWrite()), "ok", true},
        {"a reset while idle", late(PeerAction::reset()), "ok", true},
        {"in the record that ends a body longer than the read-ahead",
         {PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + longBody + stray)},
         longBody,
         false},
        {"a whole record in the read that ends the body",
         {PeerAction::sendCut({ok, stray}, 1000)},
         "ok",
         false},
        {"a record's first byte in the read that ends the body",
         {PeerAction::sendCut({ok, stray}, 1)},
         "ok",
         false},
        {"a record's header alone", {PeerAction::sendCut({ok, stray}, 5)}, "ok", false},
        {"a record's first ten bytes", {PeerAction::sendCut({ok, stray}, 10)}, "ok", false},
        {"a record but its last byte", {PeerAction::sendCut({ok, stray}, -1)}, "ok", false},
        {"a 408 record but its last byte", {PeerAction::sendCut({ok, timeout}, -1)}, "ok", false},
        {"a handshake request behind the answer",
         {PeerAction::sendBeside(ok, Extra::HandshakeRequest)},
         "ok",
         false,
         refused},
        {"a handshake request before the answer",
         {PeerAction::sendBeside(ok, Extra::HandshakeRequest, true)},
         "ok",
         false,
         refused},
        {"a handshake request behind a body longer than the read-ahead",
         {PeerAction::sendBeside(longAnswer, Extra::HandshakeRequest)},
         longBody,
         false,
         refused},
        {"a handshake request while idle", late(PeerAction::sendBeside("", Extra::HandshakeRequest)), "ok",
         true},
        {"a damaged record behind the answer",
         {PeerAction::sendBeside(ok, Extra::DamagedRecord)},
         "ok",
         false,
         {"fatal bad record mac"}},
        {"a close notification behind the answer",
         {PeerAction::sendBeside(ok, Extra::CloseNotify)},
         "ok",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peers::PeerScript script{PeerAction::awaitRequest()};
        script.insert(script.end(), c.answer.begin(), c.answer.end());
        // Records a second request, should one come on this connection, and completes a record cut.
        script.push_back(PeerAction::awaitRequest());
        script.push_back(PeerAction::sendRest());
        peers::ScriptedHttpPeer peer({script}, tls);
        ASSERT_NE(peer.port(), 0);
        const jscheduler::JSocketPtr socket = connect(peer.port(), peer.host());
        ASSERT_NE(socket, nullptr);

        JHttpGetClient client;
        ASSERT_EQ(client.open(socket, kHost).getCode(), 2000u);
        ASSERT_TRUE(client.get(scheduler_, "/first")) << client.failure();
        EXPECT_EQ(client.body(), c.body);
        if (c.late) {
            peer.release();
            ASSERT_EQ(socket->waitSocketReadable(JTlsPlan::kTimeoutMs).getCode(), 2000u)
                << "the late bytes never came";
        }

        EXPECT_FALSE(client.get(scheduler_, "/second"));
        EXPECT_EQ(client.status(), 0u) << client.body();
        EXPECT_EQ(socket->getDescriptor(), -1);
        EXPECT_EQ(peer.requestHeads(0).size(), 1u);
        ASSERT_TRUE(peer.waitDone());
        EXPECT_EQ(peer.alertsReceived(0), c.alerts);
    }
}

}  // namespace
}  // namespace sockets::jinet
