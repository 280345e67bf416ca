#include "peers/http/ScriptedHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestCertificates.h"

namespace peers {
namespace {

int connectTo(const ScriptedHttpPeer& peer) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address());
    address.sin_port = htons(peer.port());
    if (client >= 0 && connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(client);
        return -1;
    }
    return client;
}

std::vector<std::string> sentPieces(const PeerScript& script) {
    std::vector<std::string> pieces;
    for (const PeerAction& action : script) {
        if (action.kind == PeerAction::Kind::Send) {
            pieces.push_back(action.bytes);
        }
    }
    return pieces;
}

TEST(ScriptedHttpPeer, RespondWithCutsAtAscendingSplitsInsideTheBytes) {
    struct Case {
        std::vector<size_t> splits;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {{}, {"abcdef"}},
        {{1, 3}, {"a", "bc", "def"}},
        {{0, 2, 2, 6, 9}, {"ab", "cdef"}},  // empty pieces and offsets past the end skipped
        {{4, 2}, {"abcd", "ef"}},           // an offset out of order skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.splits));
        const PeerScript script = respondWith("abcdef", c.splits, true);
        EXPECT_EQ(script.front().kind, PeerAction::Kind::AwaitRequest);
        EXPECT_EQ(script.back().kind, PeerAction::Kind::Close);
        EXPECT_EQ(sentPieces(script), c.pieces);
    }
    EXPECT_EQ(respondWith("abc").back().kind, PeerAction::Kind::Send);
}

// Off 127.0.0.1 unless told, where a program connecting to ports it let go of would reach it.
TEST(ScriptedHttpPeer, APeerListensOnALoopbackAddressOfItsOwnUnlessGivenOne) {
    const ScriptedHttpPeer own({});
    ASSERT_NE(own.port(), 0);
    EXPECT_GE(own.address(), 0x7F010001u);
    EXPECT_LE(own.address(), 0x7FFEFFFEu);
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, own.host().c_str(), &parsed), 1);
    EXPECT_EQ(ntohl(parsed.s_addr), own.address());

    const ScriptedHttpPeer given({}, 0x7F000002, 0);
    ASSERT_NE(given.port(), 0);
    EXPECT_EQ(given.host(), "127.0.0.2");
}

TEST(ScriptedHttpPeer, RawStepsTakeWhatTheyAwaitAndLeaveTheRestForTheNextStep) {
    ScriptedHttpPeer peer({{PeerAction::awaitBytes(3), PeerAction::send("A"), PeerAction::awaitText("end"),
                            PeerAction::send("B"), PeerAction::close()}});
    ASSERT_NE(peer.port(), 0);
    const int client = connectTo(peer);
    ASSERT_GE(client, 0);
    // One segment satisfies both steps: the second finds its text in what the first left.
    const std::string sent = "abcxxend";
    ASSERT_EQ(send(client, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
    std::string answer;
    char buffer[16];
    for (ssize_t got = recv(client, buffer, sizeof(buffer), 0); got > 0;
         got = recv(client, buffer, sizeof(buffer), 0)) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(client);
    EXPECT_EQ(answer, "AB");
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.received(0), sent);
}

PeerTls testTls() {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
}

TEST(ScriptedHttpPeer, TlsPeerServesItsScriptOverAVerifiedTls12ConnectionAndEndsWithACloseNotification) {
    ScriptedHttpPeer peer({respondWith("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {12}, true)},
                          testTls());
    ASSERT_NE(peer.port(), 0);
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                    SSL_CTX_free);
    ASSERT_NE(context, nullptr);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(context.get()), certs.root->get());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    const int client = connectTo(peer);
    ASSERT_GE(client, 0);
    const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
    SSL_set_fd(tls.get(), client);
    SSL_set1_host(tls.get(), "server.test");
    ASSERT_EQ(SSL_connect(tls.get()), 1);
    EXPECT_EQ(SSL_version(tls.get()), TLS1_2_VERSION);

    const std::string request = "GET / HTTP/1.1\r\nHost: server.test\r\n\r\n";
    ASSERT_EQ(SSL_write(tls.get(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    std::string answer;
    char buffer[64];
    int got = 0;
    while ((got = SSL_read(tls.get(), buffer, sizeof(buffer))) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(SSL_get_error(tls.get(), got), SSL_ERROR_ZERO_RETURN)
        << "the close notification ends the stream";
    close(client);
    ERR_clear_error();
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.received(0), request);
}

TEST(ScriptedHttpPeer, TlsPeerWithUnusableCredentialsDoesNotListen) {
    const PeerTls good = testTls();
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    struct Case {
        const char* what;
        PeerTls tls;
    };
    const Case cases[] = {
        {"no certificate", {"", good.privateKeyPem, good.chainPem}},
        {"no key", {good.certificatePem, "", good.chainPem}},
        {"another certificate's key", {certs.root->pem(), good.privateKeyPem, good.chainPem}},
        {"a chain that is no PEM", {good.certificatePem, good.privateKeyPem, "garbage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttpPeer peer({}, c.tls);
        EXPECT_EQ(peer.port(), 0);
    }
}

TEST(ScriptedHttpPeer, TlsPeerEndsTheScriptOfAClientThatFailsTheHandshake) {
    ScriptedHttpPeer peer({respondWith("HTTP/1.1 200 OK\r\n\r\n")}, testTls());
    ASSERT_NE(peer.port(), 0);
    const int client = connectTo(peer);
    ASSERT_GE(client, 0);
    const std::string plain = "GET / HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(client, plain.data(), plain.size(), MSG_NOSIGNAL), static_cast<ssize_t>(plain.size()));
    EXPECT_TRUE(peer.waitDone());
    close(client);
    EXPECT_TRUE(peer.requestHeads(0).empty());
}

}  // namespace
}  // namespace peers
