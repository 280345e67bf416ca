// The filter over a real socket whose peer reads on a thread of its own.
#include "sockets/jinet/websocket/JWebSocketFilter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sockets/jinet/websocket/JWebSocketOutputFragmenter.h"
#include "sockets/jinet/websocket/testing/JWebSocketClientFrameDecoder.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JSocketTestPeer.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using jscheduler::JSocket;
using jscheduler::JSocketPtr;
using namespace testing;  // NOLINT(google-build-using-namespace): the decoder and the frames

constexpr size_t kMessageSize = 1024 * 1024;
// The socket's send buffer, so that the message leaves in many small writes.
constexpr int kSendBuffer = 4096;
// The peer's reads: small, so that the sender keeps waiting for room.
constexpr size_t kPeerReadSize = 512;
// A frame of 4096 payload bytes: 2 header bytes, a 2-byte length and the key.
constexpr size_t kFullFrameSize = 2 + 2 + 4 + JWebSocketOutputFragmenter::kMaxFramePayload;
// The pong answering a 1-byte ping: 2 header bytes, the key, the payload.
constexpr size_t kPongFrameSize = 2 + 4 + 1;
// How long the test may take before it counts as failed; never reached when the system works.
constexpr std::chrono::seconds kPatience{20};

// The socket's user: reads whenever the socket is readable, which parses the peer's frames.
class ReadingUser : public ISocketEvent {
public:
    void handleSocketEvent(const JSocketPtr& socket, uint32_t events) override {
        if ((events & eRead) == 0) {
            return;
        }
        uint8_t buffer[64];
        uint64_t got = 0;
        lastRead = socket->read(buffer, sizeof(buffer), &got).getCode();
        ++reads;
    }

    int reads = 0;
    QDResultCode lastRead = 0;
};

TEST(JWebSocketFilterConcurrencyTest, MessageThroughASmallSendBufferArrivesWholeWithThePongBetweenFrames) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof(kSendBuffer)), 0);
    const int peer = ends[1];
    jscheduler::JScheduler scheduler;
    const auto socket = std::make_shared<JSocket>();
    ASSERT_EQ(socket->createIPv4(true).getCode(), QDError::eNoError);
    ::close(socket->getDescriptor());
    jscheduler::JSocketTestPeer::moveDescriptor(*socket, ends[0]);
    ASSERT_EQ(socket->prepareDescriptor().getCode(), QDError::eNoError);
    socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
    jscheduler::JSocketFilterPtr filter;
    ASSERT_EQ(JWebSocketFilter::create(true, true, filter).getCode(), QDError::eNoError);
    socket->pushFilter(filter);
    ReadingUser user;
    ASSERT_EQ(socket->monitor(&scheduler, ISocketEvent::eRead, &user).getCode(), QDError::eNoError);

    const size_t frames = kMessageSize / JWebSocketOutputFragmenter::kMaxFramePayload;
    const size_t expected = frames * kFullFrameSize + kPongFrameSize;
    std::vector<uint8_t> received;
    // The peer starts reading only once the client has read the ping: the pong is then queued while most
    // of the message still waits for room, however the threads are scheduled. A peer that read from the
    // start could take the whole message before the scheduler came to the ping.
    std::promise<void> pingRead;
    std::thread reader([&, start = pingRead.get_future()] {
        start.wait();
        uint8_t chunk[kPeerReadSize];
        while (received.size() < expected) {
            const ssize_t count = recv(peer, chunk, sizeof(chunk), 0);
            if (count <= 0) {
                return;
            }
            received.insert(received.end(), chunk, chunk + count);
        }
    });

    std::string message(kMessageSize, '\0');
    for (size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<char>(i * 31 + i / 4096);
    }
    uint64_t written = 0;
    EXPECT_EQ(
        socket->write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written).getCode(),
        QDError::eNoError);
    EXPECT_EQ(written, message.size());
    const std::vector<uint8_t> ping = serverFrame(kPing, "P");
    EXPECT_EQ(send(peer, ping.data(), ping.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ping.size()));

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (user.reads == 0 && std::chrono::steady_clock::now() < deadline) {
        scheduler.runOnce(100);
    }
    pingRead.set_value();
    while (socket->hasPendingOutput() == QDStatus::eYes && std::chrono::steady_clock::now() < deadline) {
        scheduler.runOnce(100);
    }
    EXPECT_EQ(socket->hasPendingOutput(), QDStatus::eNo);
    EXPECT_EQ(user.lastRead, QDError::eTimeout);
    ASSERT_EQ(socket->monitor(&scheduler, 0, nullptr).getCode(), QDError::eNoError);
    if (socket->hasPendingOutput() == QDStatus::eYes) {
        ::shutdown(peer, SHUT_RDWR);
    }
    reader.join();
    ::close(peer);

    const JClientFrames wire = decodeClientFrames(received);
    EXPECT_EQ(wire.consumed, received.size());
    ASSERT_EQ(wire.frames.size(), frames + 1);
    std::string joined;
    size_t pongAt = 0;
    for (size_t i = 0; i < wire.frames.size(); ++i) {
        const JClientFrame& frame = wire.frames[i];
        EXPECT_TRUE(frame.masked);
        if (frame.summary() == "pong fin 1") {
            EXPECT_EQ(frame.text(), "P");
            pongAt = i;
            continue;
        }
        EXPECT_EQ(frame.payload.size(), JWebSocketOutputFragmenter::kMaxFramePayload);
        EXPECT_EQ(frame.opcode, joined.empty() ? 2 : 0);
        EXPECT_EQ(frame.fin, joined.size() + frame.payload.size() == message.size());
        joined += frame.text();
    }
    EXPECT_TRUE(joined == message);
    // The pong went out while the message was under way, between two of its frames.
    EXPECT_GT(pongAt, 0u);
    EXPECT_LT(pongAt, wire.frames.size() - 1);
}

}  // namespace
}  // namespace sockets::jinet
