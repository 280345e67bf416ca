// The WebSocket handshake stage against a real server (python3-websockets): a plan of a direct
// stage and the handshake stage upgrades the connection, pushes the real framing filter, and the
// socket's user reads the message the server sent with its answer, then an echo.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"
#include "sockets/jinet/connect/testing/JDirectPlan.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "tests/support/SharedPeerSuite.h"
#include "tests/support/WebSocketServerProcess.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using testing::JPlanRunner;

// The plan's overall time-out, and how long a read may wait; only a broken run comes near them.
constexpr uint32_t kHandshakeTimeoutMs = 10000;
constexpr uint32_t kPassMs = 20;

// Keeps the headers of the last response; also the socket's user, which needs no readiness calls
// since the test reads after every pass.
class HandshakeListener : public IWebSocketHandshakeAdvisoryListener, public ISocketEvent {
public:
    void handleHandshakeResponse(const jhttp::JHttpHeaderList& received) override { headers = received; }
    void handleSocketEvent(const jscheduler::JSocketPtr& /*socket*/, uint32_t /*events*/) override {}

    jhttp::JHttpHeaderList headers;
};

class WebSocketHandshakeTest : public qdtest::SharedPeerSuite<qdtest::WebSocketServerProcess> {
protected:
    void SetUp() override { (void)kelcrypto::openssl::LibraryMgr::getInstance(); }
    void TearDown() override { closeSocket(); }

    void closeSocket() {
        if (socket_ != nullptr) {
            static_cast<void>(socket_->monitor(&scheduler_, 0, nullptr));
            socket_->close();
            socket_.reset();
        }
    }

    // Upgrades a connection to the server on path, asking for protocol; socket_ then holds it, its
    // filter on top, watched for reading.
    void upgrade(const char* path, const char* protocol) {
        std::shared_ptr<JWebSocketConnectorStage> handshake;
        const std::string host = "127.0.0.1:" + std::to_string(server->port());
        ASSERT_EQ(JWebSocketConnectorStage::create(QDString(host.c_str()), QDString(path), QDString(protocol),
                                                   {}, true, false, listener_, handshake)
                      .getCode(),
                  2000u);
        testing::JDirectPlan plan(server->port(), {handshake});
        plan.start(scheduler_, kHandshakeTimeoutMs);
        ASSERT_TRUE(plan.runUntilEnded(scheduler_));
        ASSERT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
        socket_ = plan.socket();
        EXPECT_EQ(socket_->getFlags(), 0x41u);
        ASSERT_EQ(socket_->monitor(&scheduler_, ISocketEvent::eRead, listener_.get()).getCode(), 2000u);
    }

    // The next message, read through the filter while the scheduler runs.
    std::string receive() {
        char buffer[256];
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            uint64_t got = 0;
            const QDResult read = socket_->read(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), &got);
            if (read.getCode() == 2000u && got > 0) {
                return std::string(buffer, got);
            }
            if (read.getCode() != 2000u && read.getCode() != 2024u) {
                ADD_FAILURE() << read.getText();
                return {};
            }
            scheduler_.runOnce(kPassMs);
        }
        ADD_FAILURE() << "no message came";
        return {};
    }

    void send(const std::string& message) {
        uint64_t written = 0;
        ASSERT_EQ(socket_->write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written)
                      .getCode(),
                  2000u);
        EXPECT_EQ(written, message.size());
    }

    jscheduler::JScheduler scheduler_;
    const std::shared_ptr<HandshakeListener> listener_ = std::make_shared<HandshakeListener>();
    jscheduler::JSocketPtr socket_;
};

TEST_F(WebSocketHandshakeTest, TheFirstFrameAndAnEchoReachTheReaderWithAndWithoutSubprotocol) {
    for (const char* protocol : {"chat", ""}) {
        SCOPED_TRACE(*protocol == '\0' ? "no subprotocol" : protocol);
        ASSERT_NO_FATAL_FAILURE(upgrade("/first", protocol));
        QDString answered;
        EXPECT_EQ(
            jhttp::JHttpHeaderInterpreter(listener_->headers).getHeader("Sec-WebSocket-Protocol", answered),
            *protocol != '\0');
        EXPECT_STREQ(answered.c_str(), protocol);
        EXPECT_EQ(receive(), "first");
        send("hello");
        EXPECT_EQ(receive(), "hello");
        closeSocket();
    }
}

}  // namespace
}  // namespace sockets::jinet
