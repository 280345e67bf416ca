#include "sockets/jinet/connect/JSslConnectorStage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/connect/testing/JRecordingConnection.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using jscheduler::JSocket;
using jscheduler::JSocketPtr;
using linksec::testing::firstLine;
using testing::JPlanRunner;
using testing::JRecordingConnection;

const qdtest::TestCertificateSet& sslStageCerts() {
    return qdtest::TestCertificateSet::instance();
}

// Passes a step may wait for the stage to take bytes it was sent; only a broken stage comes near.
constexpr int kPassesPerPiece = 200;

// The server's end of a socket pair: what the client sent, less the filler bytes the test put
// in between, goes to an in-memory TLS server, whose answers the test writes back.
class MemoryPeer {
public:
    MemoryPeer(int descriptor, const qdtest::TestCertificate& leaf,
               const std::vector<const qdtest::TestCertificate*>& chain)
        : descriptor_(descriptor), server_(leaf, chain) {}
    ~MemoryPeer() { close(); }
    MemoryPeer(const MemoryPeer&) = delete;
    MemoryPeer& operator=(const MemoryPeer&) = delete;

    linksec::testing::MemoryTlsServer& server() { return server_; }

    // Everything the client sent so far, without the filler; the filler to drop comes first.
    std::string take() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got = recv(descriptor_, buffer, sizeof(buffer), MSG_DONTWAIT); got > 0;
             got = recv(descriptor_, buffer, sizeof(buffer), MSG_DONTWAIT)) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
        const size_t dropped = std::min(filler_, bytes.size());
        filler_ -= dropped;
        return bytes.substr(dropped);
    }
    // Hands what the client sent to the server and returns the server's answer.
    std::string exchange() {
        const std::string sent = take();
        server_.receive(QDMemBlock(sent.data(), sent.size()));
        (void)server_.accept();
        return linksec::testing::textOf(server_.takeOutput());
    }
    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::send(descriptor_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(sent, 0);
            done += static_cast<size_t>(sent);
        }
    }
    // The client wrote count filler bytes before its next bytes.
    void expectFiller(size_t count) { filler_ += count; }
    void close() {
        if (descriptor_ >= 0) {
            (void)::close(descriptor_);
            descriptor_ = -1;
        }
    }
    // Bytes waiting to be read at this end.
    size_t waiting() const {
        int count = 0;
        return ioctl(descriptor_, FIONREAD, &count) == 0 ? static_cast<size_t>(count) : 0;
    }

private:
    int descriptor_;  // owned; -1 when closed
    linksec::testing::MemoryTlsServer server_;
    size_t filler_ = 0;  // filler bytes still to drop
};

// Fills the socket's send buffer with filler bytes written past the socket; their count.
size_t fillSendBuffer(const JSocket& socket) {
    const std::string filler(1024, 'f');
    size_t count = 0;
    for (ssize_t sent =
             send(socket.getDescriptor(), filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
         sent > 0;
         sent = send(socket.getDescriptor(), filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) {
        count += static_cast<size_t>(sent);
    }
    return count;
}

class JSslConnectorStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        manager_ = linksec::testing::clientManager(linksec::testing::pemBundle({sslStageCerts().root.get()}));
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override { ERR_clear_error(); }

    // A socket pair: client_ over the first end (never waiting) under a stage, peer_ with the
    // standard leaf and its intermediate over the second.
    void pairWithMemoryServer() {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        client_ = std::make_shared<JSocket>();
        ASSERT_EQ(client_->createIPv4(true).getCode(), 2000u);
        ASSERT_EQ(fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK), 0);
        ASSERT_GE(dup2(pair[0], client_->getDescriptor()), 0);
        (void)close(pair[0]);
        client_->setOption(JSocket::eIoTimeout, -1);
        peer_ = std::make_unique<MemoryPeer>(
            pair[1], *sslStageCerts().leaf,
            std::vector<const qdtest::TestCertificate*>{sslStageCerts().intermediate.get()});
        ASSERT_TRUE(peer_->server().isReady());
        prepare(client_);
    }

    // A stage over a new connection for host, alone in a plan whose socket is client.
    std::shared_ptr<JSslConnectorStage> prepare(const JSocketPtr& client, const char* host = "server.test") {
        connection_ =
            std::make_shared<JRecordingConnection>(linksec::testing::connectionFor(*manager_, host));
        auto stage = std::make_shared<JSslConnectorStage>(connection_);
        auto simple = std::make_shared<jscheduler::JSocketSimpleManager>();
        simple->setSocket(client);
        stage->setConnectManager(simple);
        runner_ = JPlanRunner::make();
        runner_->add(stage);
        return stage;
    }

    // Runs passes until the plan ended. Each answer of the server goes out in pieces of segment
    // bytes (0: whole), each once the stage has taken the one before; beforeAnswer sees each answer
    // before it goes out, and may add to it.
    void runHandshake(size_t segment, const std::function<void(std::string& answer)>& beforeAnswer = {}) {
        for (int pass = 0; pass < JPlanRunner::kPatiencePasses && runner_->calls() == 0; ++pass) {
            scheduler_.runOnce(1);
            std::string answer = peer_->exchange();
            if (answer.empty()) {
                continue;
            }
            if (beforeAnswer) {
                beforeAnswer(answer);
            }
            const size_t piece = segment == 0 ? answer.size() : segment;
            for (size_t at = 0; at < answer.size() && runner_->calls() == 0; at += piece) {
                const size_t taken = connection_->bytesTaken();
                const std::string part = answer.substr(at, piece);
                peer_->send(part);
                for (int wait = 0; wait < kPassesPerPiece && runner_->calls() == 0 &&
                                   connection_->bytesTaken() < taken + part.size();
                     ++wait) {
                    scheduler_.runOnce(1);
                }
            }
        }
        ASSERT_NE(runner_->calls(), 0) << "the handshake never ended";
    }

    // The steps that were given bytes.
    std::vector<JRecordingConnection::Step> stepsWithInput() const {
        std::vector<JRecordingConnection::Step> steps;
        for (const JRecordingConnection::Step& step : connection_->steps()) {
            if (step.received > 0) {
                steps.push_back(step);
            }
        }
        return steps;
    }

    // Writes text through the client socket's chain and returns what reaches the peer's end.
    std::string wireOf(const std::string& text) {
        uint64_t written = 0;
        EXPECT_EQ(
            client_->write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &written).getCode(),
            2000u);
        EXPECT_EQ(written, text.size());
        return peer_->take();
    }

    testing::JWatchingScheduler scheduler_;
    std::shared_ptr<linksec::stream::IBareConnMgr> manager_;
    std::shared_ptr<JRecordingConnection> connection_;
    std::shared_ptr<JPlanRunner> runner_;
    JSocketPtr client_;
    std::unique_ptr<MemoryPeer> peer_;
};

TEST_F(JSslConnectorStageTest, TheServersFlightWholeOrInOneByteSegmentsCompletesWithTheFilterPushed) {
    for (const size_t segment : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE("segment " + std::to_string(segment));
        pairWithMemoryServer();
        runner_->start(scheduler_);
        runHandshake(segment);
        ASSERT_EQ(runner_->outcome(), JPlanRunner::eCompleted) << runner_->failure().getText();

        const std::vector<JRecordingConnection::Step>& steps = connection_->steps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front().received, 0u);
        EXPECT_EQ(steps.front().code, 2013u);
        const std::vector<JRecordingConnection::Step> fed = stepsWithInput();
        ASSERT_FALSE(fed.empty());
        for (size_t index = 0; index < fed.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index));
            EXPECT_EQ(fed[index].code, index + 1 == fed.size() ? 2000u : 2013u);
            EXPECT_EQ(fed[index].unread, 0u);
            if (segment == 1) {
                EXPECT_EQ(fed[index].received, 1u);
            }
        }
        if (segment == 0) {
            // The server's first flight, then its finished message: one step each.
            EXPECT_EQ(fed.size(), 2u);
            EXPECT_GT(fed[0].sent, 0u);
        }
        EXPECT_EQ(peer_->server().serverName(), "server.test");
        EXPECT_TRUE(scheduler_.watches().empty());
        // Plain data now leaves as records the server decodes.
        const std::string wire = wireOf("ping");
        peer_->server().receive(QDMemBlock(wire.data(), wire.size()));
        EXPECT_EQ(peer_->server().readAll(), "ping");
    }
}

// A request for a new handshake behind the data is refused at once: the refusal leaves before the
// stage completes, in its place among the client's records, and the connection carries no exchange
// it is handed for later.
TEST_F(JSslConnectorStageTest, DataRightBehindTheLastHandshakeRecordIsTheFiltersFirstPlainData) {
    enum class Then { kNothing, kCloseNotification, kHandshakeRequest };
    const struct {
        const char* name;
        Then then;
        QDResultCode secondRead;  // the peer keeps its end open: only its close notification ends it
    } cases[] = {
        {"data only", Then::kNothing, 2024u},
        {"then a close notification", Then::kCloseNotification, 2014u},
        {"then a request for a new handshake", Then::kHandshakeRequest, 2024u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pairWithMemoryServer();
        runner_->start(scheduler_);
        runHandshake(0, [&](std::string& answer) {
            // The answer that ends the server's handshake carries a first record of data behind it.
            if (SSL_is_init_finished(peer_->server().ssl())) {
                EXPECT_TRUE(peer_->server().send("early data"));
                if (c.then == Then::kCloseNotification) {
                    EXPECT_GE(peer_->server().shutdown(), 0);
                } else if (c.then == Then::kHandshakeRequest) {
                    EXPECT_EQ(SSL_renegotiate(peer_->server().ssl()), 1);
                    EXPECT_EQ(SSL_do_handshake(peer_->server().ssl()), 1);
                }
                answer += linksec::testing::textOf(peer_->server().takeOutput());
            }
        });
        ASSERT_EQ(runner_->outcome(), JPlanRunner::eCompleted) << runner_->failure().getText();
        const std::vector<JRecordingConnection::Step> fed = stepsWithInput();
        ASSERT_FALSE(fed.empty());
        EXPECT_GT(fed.back().unread, 0u);

        char buffer[64];
        uint64_t got = 0;
        ASSERT_EQ(client_->read(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), &got).getCode(), 2000u);
        EXPECT_EQ(std::string(buffer, got), "early data");
        EXPECT_EQ(client_->read(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), &got).getCode(),
                  c.secondRead);
        EXPECT_EQ(got, 0u);

        // The server reads the refusal whole, as the next record of the client's.
        const std::string sent = peer_->take();
        peer_->server().receive(QDMemBlock(sent.data(), sent.size()));
        EXPECT_EQ(peer_->server().readAll(), "");
        const bool refused = c.then == Then::kHandshakeRequest;
        EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), refused ? SSL_R_NO_RENEGOTIATION : 0);
        ERR_clear_error();
        EXPECT_EQ(client_->hasUnreadBytes(), c.then != Then::kNothing);
    }
}

TEST_F(JSslConnectorStageTest, AFlightTheSocketTakesOnlyInPartIsFinishedWhenItIsWritable) {
    pairWithMemoryServer();
    client_->setOption(JSocket::eSendBuffer, 1);

    // The hello meets a full socket: it waits for writability, beside the server's answer.
    const size_t filler = fillSendBuffer(*client_);
    ASSERT_GT(filler, 0u);
    peer_->expectFiller(filler);
    runner_->start(scheduler_);
    ASSERT_EQ(connection_->steps().size(), 1u);
    EXPECT_LT(peer_->waiting(), filler + connection_->steps()[0].sent);
    EXPECT_EQ(scheduler_.watches().at(client_.get()), uint32_t{ISocketEvent::eRead | ISocketEvent::eWrite});

    // So does the key exchange that answers the server's first flight.
    bool filled = false;
    runHandshake(0, [&](std::string& /*answer*/) {
        if (!filled) {
            filled = true;
            const size_t more = fillSendBuffer(*client_);
            ASSERT_GT(more, 0u);
            peer_->expectFiller(more);
        }
    });
    ASSERT_EQ(runner_->outcome(), JPlanRunner::eCompleted) << runner_->failure().getText();
    const uint32_t both = ISocketEvent::eRead | ISocketEvent::eWrite;
    EXPECT_EQ(std::count(scheduler_.history().begin(), scheduler_.history().end(), both), 2);
    EXPECT_TRUE(scheduler_.watches().empty());
}

TEST_F(JSslConnectorStageTest, AServerClosingMidHandshakeFailsTheReadWith4003) {
    pairWithMemoryServer();
    runner_->start(scheduler_);
    ASSERT_FALSE(peer_->take().empty());
    peer_->close();
    ASSERT_TRUE(runner_->runUntilEnded(scheduler_));
    ASSERT_EQ(runner_->outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(runner_->failure().getCode(), 4003u);
    // The read's end of stream has no text of its own: the stage's line is the whole text.
    EXPECT_EQ(std::string(runner_->failure().getText()), "Failed to read SSL response, code=2014");
    EXPECT_TRUE(scheduler_.watches().empty());
}

TEST_F(JSslConnectorStageTest, AClientHelloThatCannotBeMadeOrSentFailsWith4003AndItsLine) {
    const struct {
        const char* name;
        bool connectionClosed;  // the connection can make no hello
        bool peerGone;          // the socket refuses the hello
        const char* line;
    } cases[] = {
        {"no hello", true, false, "Failed to construct initial SSL client hello message, code=2021"},
        {"not sent", false, true, "Failed to send initial SSL client hello message, code="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pairWithMemoryServer();
        if (c.connectionClosed) {
            QDMemBlock notification;
            QDMemWriter toSend(notification);
            static_cast<void>(connection_->shutdown(toSend));
        }
        if (c.peerGone) {
            peer_->close();
        }
        runner_->start(scheduler_);
        ASSERT_EQ(runner_->outcome(), JPlanRunner::eFailed);
        EXPECT_EQ(runner_->failure().getCode(), 4003u);
        EXPECT_NE(std::string(runner_->failure().getText()).find(c.line), std::string::npos)
            << runner_->failure().getText();
        EXPECT_TRUE(scheduler_.watches().empty());
    }
}

TEST_F(JSslConnectorStageTest, ACancelWithdrawsTheStagesWatch) {
    pairWithMemoryServer();
    runner_->start(scheduler_);
    EXPECT_EQ(scheduler_.watches().size(), 1u);
    runner_->director().cancel();
    EXPECT_EQ(runner_->outcome(), JPlanRunner::eCancelled);
    EXPECT_TRUE(scheduler_.watches().empty());
    EXPECT_GE(client_->getDescriptor(), 0);
}

// Against `openssl s_server`, through a whole plan: a direct stage, then the TLS stage.
TEST_F(JSslConnectorStageTest, ACertificateTheClientRefusesFailsWith9000AndPushesNoFilter) {
    const struct {
        const char* name;
        const qdtest::TestCertificate* leaf;
        const qdtest::TestCertificate* issuer;
        const char* host;
        const char* expected;  // in the failure's text
    } cases[] = {
        {"unknown root", sslStageCerts().unknownRootLeaf.get(), sslStageCerts().unknownRoot.get(),
         "server.test", "certificate verify failed"},
        {"wrong host", sslStageCerts().leaf.get(), sslStageCerts().intermediate.get(), "other.test",
         "Invalid certificate common name <server.test>."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qdtest::OpensslTlsServer server;
        ASSERT_TRUE(server.start(*c.leaf, {c.issuer}, {"-tls1_2", "-naccept", "1"}))
            << server.process().output();
        std::shared_ptr<jscheduler::ISocketConnectManager> manager;
        ASSERT_EQ(jscheduler::JSocketConnectManager::create(manager).getCode(), 2000u);
        auto& connectManager = static_cast<jscheduler::JSocketConnectManager&>(*manager);
        connectManager.setSocketCreator(std::make_shared<JTcpSocketCreator>(false));
        auto direct = std::make_shared<JDirectConnectorStage>(false, false, false);
        direct->setTarget(std::make_shared<JAddress>(std::make_shared<JAddressResolver>(), QDString(""),
                                                     jscheduler::kLoopbackAddress, jscheduler::IPV6{}),
                          server.port());
        direct->setConnectManager(manager);
        connection_ =
            std::make_shared<JRecordingConnection>(linksec::testing::connectionFor(*manager_, c.host));
        auto stage = std::make_shared<JSslConnectorStage>(connection_);
        stage->setConnectManager(manager);
        runner_ = JPlanRunner::make();
        runner_->add(direct);
        runner_->add(stage);
        runner_->start(scheduler_);
        ASSERT_TRUE(runner_->runUntilEnded(scheduler_));
        ASSERT_EQ(runner_->outcome(), JPlanRunner::eFailed);
        EXPECT_EQ(runner_->failure().getCode(), 9000u);
        EXPECT_NE(std::string(runner_->failure().getText()).find(c.expected), std::string::npos)
            << runner_->failure().getText();
        EXPECT_TRUE(scheduler_.watches().empty());
        const JSocketPtr socket = connectManager.getSocket();
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->getFlags(), 0x11u);
        // No filter: plain bytes pass as they are, where the failed connection would refuse them.
        uint64_t written = 0;
        EXPECT_EQ(socket->write(reinterpret_cast<const uint8_t*>("x"), 1, &written).getCode(), 2000u);
        EXPECT_EQ(written, 1u);
    }
}

}  // namespace
}  // namespace sockets::jinet
