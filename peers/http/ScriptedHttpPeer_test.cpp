/*
 * Checks ScriptedHttpPeer's script building, address choice, raw steps and TLS side, using bare
 * sockets and an OpenSSL client. respondWith's splitting is checked without any network. The other
 * tests connect through connectTo or TlsClient and compare what the client reads with what the
 * peer recorded. TLS peers get their leaf, key and intermediate from testTls, and TlsClient trusts
 * the matching test root and checks the name "server.test".
 */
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

// Returns a connected descriptor that the caller closes, or -1 when socket or connect fails.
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

// Keeps only the bytes of Send steps, in order, so a test compares respondWith's pieces without
// its pauses, AwaitRequest and Close.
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
    // Without closeAfter, the script ends on its last Send.
    EXPECT_EQ(respondWith("abc").back().kind, PeerAction::Kind::Send);
}

// Off 127.0.0.1 unless told, where a program connecting to ports it let go of would reach it.
TEST(ScriptedHttpPeer, APeerListensOnALoopbackAddressOfItsOwnUnlessGivenOne) {
    // A peer with no scripts still listens, and it closes every connection at once.
    const ScriptedHttpPeer own({});
    ASSERT_NE(own.port(), 0);
    EXPECT_GE(own.address(), 0x7F010001u);
    EXPECT_LE(own.address(), 0x7FFEFFFEu);
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, own.host().c_str(), &parsed), 1);
    EXPECT_EQ(ntohl(parsed.s_addr), own.address());

    // Port 0 lets the system choose a port on the given address.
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
    // It reads until the peer's Close ends the stream.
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
    // The chain is the intermediate; the root is left for the client to trust.
    return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
}

// A TLS client of a peer that trusts the test root and checks the name "server.test"; it owns its
// socket, and connected() tells whether the handshake completed.
class TlsClient {
public:
    // context_ is declared before socket_, so it is made first; the connect happens before the
    // body runs.
    explicit TlsClient(const ScriptedHttpPeer& peer) : socket_(connectTo(peer)) {
        const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
        // On failure, tls_ stays null and connected_ stays false.
        if (context_ == nullptr || socket_ < 0) {
            return;
        }
        // With the root in the trust store and SSL_VERIFY_PEER set, the handshake fails unless the
        // peer's chain verifies up to the root. SSL_set1_host adds a check of the certificate's
        // name.
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context_.get()), certs.root->get());
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        tls_.reset(SSL_new(context_.get()));
        SSL_set_fd(tls_.get(), socket_);
        SSL_set1_host(tls_.get(), "server.test");
        connected_ = SSL_connect(tls_.get()) == 1;
    }
    ~TlsClient() {
        tls_.reset();
        if (socket_ >= 0) {
            close(socket_);
        }
        // This clears OpenSSL's error queue for this thread, so a failed handshake leaves no
        // errors behind for later tests.
        ERR_clear_error();
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    bool connected() const { return connected_; }
    SSL* tls() const { return tls_.get(); }
    int socket() const { return socket_; }

private:
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{SSL_CTX_new(TLS_client_method()),
                                                                     SSL_CTX_free};
    const int socket_;
    std::unique_ptr<SSL, decltype(&SSL_free)> tls_{nullptr, SSL_free};
    bool connected_ = false;
};

TEST(ScriptedHttpPeer, TlsPeerServesItsScriptOverAVerifiedTls12ConnectionAndEndsWithACloseNotification) {
    ScriptedHttpPeer peer({respondWith("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {12}, true)},
                          testTls());
    ASSERT_NE(peer.port(), 0);
    TlsClient client(peer);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(SSL_version(client.tls()), TLS1_2_VERSION);

    const std::string request = "GET / HTTP/1.1\r\nHost: server.test\r\n\r\n";
    ASSERT_EQ(SSL_write(client.tls(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    std::string answer;
    char buffer[64];
    int got = 0;
    while ((got = SSL_read(client.tls(), buffer, sizeof(buffer))) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    // SSL_ERROR_ZERO_RETURN means the stream ended with a close notification, not with a bare TCP
    // close.
    EXPECT_EQ(SSL_get_error(client.tls(), got), SSL_ERROR_ZERO_RETURN)
        << "the close notification ends the stream";
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.received(0), request);
}

// Over TLS the cut falls into the last message's record: the records before it come whole, and the
// rest of its record completes it only once the script goes on.
TEST(ScriptedHttpPeer, TlsPeerCutsTheLastRecordAndSendsItsRestLater) {
    ScriptedHttpPeer peer(
        {{PeerAction::sendCut({"first", "second"}, 3), PeerAction::awaitBytes(1), PeerAction::sendRest()}},
        testTls());
    ASSERT_NE(peer.port(), 0);
    TlsClient client(peer);
    ASSERT_TRUE(client.connected());

    char buffer[64];
    // The first record is whole, so it decrypts to "first" by itself.
    ASSERT_EQ(SSL_read(client.tls(), buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "first");
    // OpenSSL reads a record exactly: what is left at the socket is the start of the next one.
    const ssize_t waiting = recv(client.socket(), buffer, sizeof(buffer), MSG_PEEK | MSG_DONTWAIT);
    ASSERT_EQ(waiting, 3);
    EXPECT_EQ(std::string(buffer, 3), std::string("\x17\x03\x03", 3)) << "an application data record";
    // This byte satisfies awaitBytes(1), so the peer sends the rest of the record, which completes
    // "second".
    ASSERT_EQ(SSL_write(client.tls(), "x", 1), 1);
    ASSERT_EQ(SSL_read(client.tls(), buffer, sizeof(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "second");
    EXPECT_TRUE(peer.waitDone());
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
    // Plain HTTP sent to a TLS peer fails its handshake, so the script ends before its
    // awaitRequest and records no head.
    ASSERT_EQ(send(client, plain.data(), plain.size(), MSG_NOSIGNAL), static_cast<ssize_t>(plain.size()));
    // The script ends while the client is still connected; it does not wait for the client to
    // close.
    EXPECT_TRUE(peer.waitDone());
    close(client);
    EXPECT_TRUE(peer.requestHeads(0).empty());
}

}  // namespace
}  // namespace peers
