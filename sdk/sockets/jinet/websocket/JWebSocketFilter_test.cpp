/*
 * Tests the WebSocket client filter that sits between a socket user and a recording layer below,
 * driven by a real scheduler on a fake clock. FilterRig builds one filter with create, chains it
 * to the recording layer, and turns writes, reads, elapsed time and readiness reports into values
 * the tests check. Writes come back as decoded frame summaries such as "binary fin 3", the kind,
 * FIN bit and payload length of each frame. The tests cover message and stream modes, keep-alive
 * pings, write readiness, control frames that jump the queue, refused input, shutdown and the
 * close handshake. One case instead runs a real socket pair to show how long a closed socket
 * lives.
 */
#include "sockets/jinet/websocket/JWebSocketFilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/websocket/JWebSocketShutdownHandler.h"
#include "sockets/jinet/websocket/testing/JRecordingLowerFilter.h"
#include "sockets/jinet/websocket/testing/JWebSocketClientFrameDecoder.h"
#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JSocketTestPeer.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the recorders, decoder and frames

// Ping period in milliseconds; every timing expectation below is a count of these.
constexpr uint32_t kInterval = JWebSocketMonitor::kKeepAliveIntervalMs;
// Write room with no limit, so everything pending can leave in one go.
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// A filter made by create over a recording layer below, on a real scheduler with a fake clock.
class FilterRig {
public:
    // message selects whole-message reads rather than a byte stream; binary selects binary rather
    // than text data frames.
    FilterRig(bool message, bool binary) {
        const QDResult created = JWebSocketFilter::create(message, binary, filter);
        EXPECT_EQ(created.getCode(), QDError::eNoError) << created.getText();
        // Everything the filter writes, shuts down or closes lands in the recording layer, which
        // the tests then inspect.
        filter->setNext(lower);
    }
    FilterRig() : FilterRig(true, true) {}

    QDResult monitor(uint32_t events) { return filter->monitor(&scheduler, events, &user); }
    // The scheduler reports readiness to whoever registered below.
    void report(uint32_t events) { lower->registration().listener->handleSocketEvent(nullptr, events); }
    // The clock moves first so that timers falling due by the new time fire in this one scheduler
    // pass.
    void pass(uint64_t ms) {
        clock->advance(ms);
        scheduler.runOnce(0);
    }
    QDResult write(const std::string& message) {
        uint64_t written = 0;
        const QDResult result =
            filter->write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written);
        // A successful write must report the whole message taken, and a failed one must report
        // none.
        EXPECT_EQ(written, result._isQDResultError() ? 0u : message.size());
        return result;
    }
    // Only the first min(count, size) bytes are kept, so a count larger than the buffer cannot run
    // past it.
    JWebSocketRead read(uint64_t size) {
        std::vector<uint8_t> buffer(size);
        JWebSocketRead outcome;
        const QDResult result = filter->read(buffer.data(), size, &outcome.count);
        outcome.code = result.getCode();
        outcome.text = result.getText();
        outcome.bytes.assign(buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(std::min(outcome.count, size)));
        return outcome;
    }
    // Decodes the masked client frames written below into one summary per frame.
    std::vector<std::string> wire() const { return summariesOf(decodeClientFrames(lower->written())); }

    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};
    std::shared_ptr<JRecordingLowerFilter> lower = std::make_shared<JRecordingLowerFilter>();
    JRecordingSocketUser user;
    jscheduler::JSocketFilterPtr filter;
};

struct Flavour {
    bool message;
    bool binary;
    // The kind comes only from binary; the mode does not change how a write is framed.
    const char* written;  // the summary of the frame a 3-byte write sends
    // Message mode returns one message per read ("ab"); stream mode joins both into "abcde".
    const char* read;     // what one read takes of two received messages "ab" and "cde"
};

TEST(JWebSocketFilterTest, CreateBuildsTheModeAndTheKindAsked) {
    const Flavour kFlavours[] = {
        {true, true, "binary fin 3", "ab"},
        {true, false, "text fin 3", "ab"},
        {false, true, "binary fin 3", "abcde"},
        {false, false, "text fin 3", "abcde"},
    };
    for (const Flavour& flavour : kFlavours) {
        SCOPED_TRACE(std::string(flavour.message ? "message" : "stream") +
                     (flavour.binary ? " binary" : " text"));
        FilterRig rig(flavour.message, flavour.binary);
        const uint8_t kind = flavour.binary ? kFinBinary : kFinText;
        // The server frames carry the same kind the filter was built for, so neither is refused.
        rig.lower->feed(joined({serverFrame(kind, "ab"), serverFrame(kind, "cde")}));

        EXPECT_EQ(rig.write("xyz").getCode(), QDError::eNoError);
        EXPECT_THAT(rig.wire(), ElementsAre(flavour.written));
        const JWebSocketRead read = rig.read(64);
        EXPECT_EQ(read.code, QDError::eNoError);
        EXPECT_EQ(read.bytes, flavour.read);
    }
}

// What happens 20 s after monitoring starts, and when the next ping is then due.
struct Timeline {
    const char* label;
    bool write;    // the user writes a message
    bool receive;  // a message arrives and is read
    // Absolute time of the next ping, measured from the start of monitoring.
    uint64_t pingAtMs;
};

TEST(JWebSocketFilterTest, PingIsDueAnIntervalAfterMonitoringStartsOrTheLastOutput) {
    // Only a write moves the deadline: 20000 + kInterval after a write at 20 s, while a received
    // message leaves it at kInterval.
    const Timeline kTimelines[] = {
        {"idle", false, false, kInterval},
        {"written at 20 s", true, false, 20000 + kInterval},
        {"received at 20 s", false, true, kInterval},
    };
    for (const Timeline& timeline : kTimelines) {
        SCOPED_TRACE(timeline.label);
        FilterRig rig;
        ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
        rig.pass(20000);
        if (timeline.write) {
            ASSERT_EQ(rig.write("x").getCode(), QDError::eNoError);
        }
        if (timeline.receive) {
            rig.lower->feed(serverFrame(kFinBinary, "y"));
            EXPECT_EQ(rig.read(64).bytes, "y");
        }
        const size_t before = rig.wire().size();
        // Advances to 1 ms before the ping is due, so nothing new may appear yet; the next 1 ms
        // must produce exactly one frame.
        rig.pass(timeline.pingAtMs - 20000 - 1);
        EXPECT_EQ(rig.wire().size(), before);
        rig.pass(1);
        ASSERT_EQ(rig.wire().size(), before + 1);
        // A ping carries 4 bytes and, like every client frame, must be masked.
        EXPECT_EQ(rig.wire().back(), "ping fin 4");
        EXPECT_TRUE(decodeClientFrames(rig.lower->written()).frames.back().masked);
    }
}

TEST(JWebSocketFilterTest, EveryWrittenPingArmsTheNextOne) {
    FilterRig rig;
    ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
    for (int ping = 1; ping <= 3; ++ping) {
        SCOPED_TRACE(ping);
        // Each loop advances one full interval, so ping n appears at n × kInterval, counted from
        // the previous one.
        rig.pass(kInterval - 1);
        EXPECT_EQ(rig.wire().size(), static_cast<size_t>(ping - 1));
        rig.pass(1);
        EXPECT_EQ(rig.wire().size(), static_cast<size_t>(ping));
    }
}

TEST(JWebSocketFilterTest, UnmonitoredSocketNeverPings) {
    FilterRig rig;
    // Time passes both before monitoring starts and after monitor(0) withdraws interest; neither
    // stretch may produce a ping.
    rig.pass(10 * kInterval);
    ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.monitor(0).getCode(), QDError::eNoError);
    rig.pass(10 * kInterval);
    EXPECT_THAT(rig.wire(), IsEmpty());
}

TEST(JWebSocketFilterTest, UserAskingForReadOnlyNeverHearsTheWriteReadinessTheOutputWaitsFor) {
    FilterRig rig;
    ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
    // Only 5 bytes fit below, so most of the 20-byte message stays pending and the filter itself
    // asks for write readiness.
    rig.lower->setWriteRoom(5);
    ASSERT_EQ(rig.write("more than five bytes").getCode(), QDError::eNoError);
    EXPECT_EQ(rig.filter->hasPendingOutput(), QDStatus::eYes);
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead | ISocketEvent::eWrite);

    // Both readinesses are reported, but the user only asked for read, so only eRead may reach it.
    rig.report(ISocketEvent::eWrite | ISocketEvent::eRead);
    rig.lower->setWriteRoom(kUnlimited);
    // With room available, the write readiness flushes the rest, and the registration below drops
    // back to read only.
    rig.report(ISocketEvent::eWrite);

    EXPECT_THAT(rig.user.heard, ElementsAre(ISocketEvent::eRead));
    EXPECT_THAT(rig.wire(), ElementsAre("binary fin 20"));
    EXPECT_EQ(rig.filter->hasPendingOutput(), QDStatus::eNo);
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead);
}

TEST(JWebSocketFilterTest, ReceivedPingIsAnsweredAheadOfDataNotYetBegun) {
    FilterRig rig;
    ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
    // 10 bytes of room lets the 21-byte frame start but not finish; the 9-byte message is still
    // wholly queued.
    rig.lower->setWriteRoom(10);
    ASSERT_EQ(rig.write("begun before the ping").getCode(), QDError::eNoError);
    ASSERT_EQ(rig.write("not begun").getCode(), QDError::eNoError);
    rig.lower->feed(serverFrame(kPing, "P"));
    // A ping yields no data for the user, so the read reports eTimeout, the would-block code.
    EXPECT_EQ(rig.read(64).code, QDError::eTimeout);

    rig.lower->setWriteRoom(kUnlimited);
    rig.report(ISocketEvent::eWrite);

    const JClientFrames wire = decodeClientFrames(rig.lower->written());
    // The pong goes after the frame already begun, which cannot be split, and before the message
    // not yet begun; it echoes the ping's payload "P".
    EXPECT_THAT(summariesOf(wire), ElementsAre("binary fin 21", "pong fin 1", "binary fin 9"));
    ASSERT_EQ(wire.frames.size(), 3u);
    EXPECT_EQ(wire.frames[1].text(), "P");
}

TEST(JWebSocketFilterTest, RefusedTextFrameEndsTheInputAndSendsClose1003) {
    FilterRig rig;
    // The default rig accepts binary only, so a text frame is refused.
    rig.lower->feed(serverFrame(kFinText, "text"));

    const JWebSocketRead refused = rig.read(64);
    EXPECT_EQ(refused.code, QDError::eBadFormat);
    EXPECT_THAT(refused.text, StartsWith("Textual data not supported"));
    EXPECT_THAT(refused.text, HasSubstr("\n\tError returned at , jwebsocketfilter.cpp:"));
    const JClientFrames wire = decodeClientFrames(rig.lower->written());
    ASSERT_THAT(summariesOf(wire), ElementsAre("close fin 2"));
    // Status 1003, big-endian, answers the refused kind of data.
    EXPECT_EQ(wire.frames[0].payload, (std::vector<uint8_t>{0x03, 0xEB}));

    const QDResult late = rig.write("late");
    // Once a close frame has been sent, further writes fail with eBadState, and the layer below is
    // shut down for writing.
    EXPECT_EQ(late.getCode(), QDError::eBadState);
    EXPECT_THAT(late.getText(), StartsWith("Parameter check \"!_hasCloseFrame\" failed at "));
    EXPECT_THAT(rig.lower->shutdowns(), ElementsAre(SHUT_WR));
}

TEST(JWebSocketFilterTest, ShutdownGoesStraightBelowAndCloseSendsANormalCloseFrame) {
    FilterRig rig;
    // shutdown sends no frame; it is passed to the layer below unchanged.
    rig.filter->shutdown(SHUT_RDWR);
    EXPECT_THAT(rig.lower->shutdowns(), ElementsAre(SHUT_RDWR));
    EXPECT_THAT(rig.lower->written(), IsEmpty());
    // Not monitored: nothing to wait on, so the layer below is closed at once.
    rig.filter->close();
    EXPECT_EQ(rig.lower->closes(), 1);
    const JClientFrames wire = decodeClientFrames(rig.lower->written());
    ASSERT_THAT(summariesOf(wire), ElementsAre("close fin 2"));
    // Status 1000, big-endian: a normal close.
    EXPECT_EQ(wire.frames[0].payload, (std::vector<uint8_t>{0x03, 0xE8}));
}

TEST(JWebSocketFilterTest, AMonitoredCloseWaitsForThePeerUntilTheUserWithdraws) {
    const struct {
        const char* name;
        uint32_t events;  // of the user's call during the wait
        int closes;       // of the layer below after it
    } cases[] = {
        {"the user asks again: ignored", ISocketEvent::eRead | ISocketEvent::eWrite, 0},
        {"the user withdraws: dropped at once", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRig rig;
        ASSERT_EQ(rig.monitor(ISocketEvent::eRead).getCode(), QDError::eNoError);
        rig.filter->close();
        EXPECT_THAT(rig.wire(), ElementsAre("close fin 2"));
        EXPECT_EQ(rig.lower->closes(), 0);
        EXPECT_EQ(rig.monitor(c.events).getCode(), QDError::eNoError);
        EXPECT_EQ(rig.lower->closes(), c.closes);
        rig.lower->feed(closeFrame(1000));
        if (c.closes == 0) {
            // Only a socket still waiting needs a read readiness to take in the peer's close
            // frame, which then closes the layer below.
            rig.report(ISocketEvent::eRead);
        }
        EXPECT_EQ(rig.lower->closes(), 1);
        EXPECT_THAT(rig.user.heard, IsEmpty());
        // The answer to the peer's close frame is the one already sent.
        EXPECT_THAT(rig.wire(), ElementsAre("close fin 2"));
    }
}

// A real socket whose user closes it while monitored and lets it go at once: the scheduler keeps it
// through the wait, and it goes (descriptor closed) when the peer answers or the wait runs out.
TEST(JWebSocketFilterTest, AClosedSocketLetGoByItsUserLivesOnlyUntilTheWaitEnds) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the peer answers" : "the peer never answers");
        int ends[2];
        // One end goes inside a JSocket; the other plays the peer and is read directly.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int peer = ends[1];
        const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
        jscheduler::JScheduler scheduler(clock);
        auto socket = std::make_shared<jscheduler::JSocket>();
        ASSERT_EQ(socket->createIPv4(true).getCode(), QDError::eNoError);
        ::close(socket->getDescriptor());
        jscheduler::JSocketTestPeer::moveDescriptor(*socket, ends[0]);
        ASSERT_EQ(socket->prepareDescriptor().getCode(), QDError::eNoError);
        // No-wait I/O, so reads and writes below never block the scheduler pass.
        socket->setOption(jscheduler::JSocket::eIoTimeout, static_cast<int>(jscheduler::JSocket::kNoWait));
        jscheduler::JSocketFilterPtr filter;
        ASSERT_EQ(JWebSocketFilter::create(true, true, filter).getCode(), QDError::eNoError);
        socket->pushFilter(filter);
        JRecordingSocketUser user;
        ASSERT_EQ(socket->monitor(&scheduler, ISocketEvent::eRead, &user).getCode(), QDError::eNoError);

        // Watches the socket's lifetime without keeping it alive.
        const std::weak_ptr<jscheduler::JSocket> watched = socket;
        socket->close();
        // After this, the test holds no strong reference to the socket or the filter; anything
        // that keeps them alive is the scheduler's.
        socket.reset();
        filter.reset();
        scheduler.runOnce(0);
        EXPECT_FALSE(watched.expired());
        uint8_t received[64];
        const ssize_t closeBytes = recv(peer, received, sizeof(received), MSG_DONTWAIT);
        // 8 bytes: a 2-byte header, the 4-byte key and a 2-byte status; 0x88 is the first header
        // byte of a final close frame.
        ASSERT_EQ(closeBytes, 8);  // header, key and the status 1000
        EXPECT_EQ(received[0], 0x88);

        if (answers) {
            const std::vector<uint8_t> answer = testing::closeFrame(1000);
            ASSERT_EQ(send(peer, answer.data(), answer.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(answer.size()));
            scheduler.runOnce(0);
        } else {
            // One millisecond short of the close wait the socket must still be alive; the last
            // millisecond ends it.
            clock->advance(JWebSocketShutdownHandler::kCloseWaitMs - 1);
            scheduler.runOnce(0);
            EXPECT_FALSE(watched.expired());
            clock->advance(1);
            scheduler.runOnce(0);
        }
        EXPECT_TRUE(watched.expired());
        // recv returning 0 means end of stream: the descriptor was closed when the socket went.
        EXPECT_EQ(recv(peer, received, sizeof(received), MSG_DONTWAIT), 0);
        EXPECT_TRUE(user.heard.empty());
        ::close(peer);
    }
}

TEST(JWebSocketFilterTest, WouldBlockPassesUnchangedAndFailuresBelowCarryTheirPath) {
    FilterRig rig;
    const JWebSocketRead nothing = rig.read(64);
    // With nothing fed below, the would-block code passes up with no text added.
    EXPECT_EQ(nothing.code, QDError::eTimeout);
    EXPECT_EQ(nothing.text, "");

    rig.lower->failReads(QDError::eIOError);
    const JWebSocketRead failed = rig.read(64);
    EXPECT_EQ(failed.code, QDError::eIOError);
    // Real failures gain the filter's source location in their text, while keeping their code.
    EXPECT_THAT(failed.text, HasSubstr("Error returned at , jwebsocketfilter.cpp:"));

    rig.lower->failWrites(QDError::eIOError);
    const QDResult written = rig.write("x");
    EXPECT_EQ(written.getCode(), QDError::eIOError);
    EXPECT_THAT(written.getText(), HasSubstr("Error returned at , jwebsocketfilter.cpp:"));
    // A flush that fails below carries the same path.
    const QDResult flushed = rig.filter->flush();
    EXPECT_EQ(flushed.getCode(), QDError::eIOError);
    EXPECT_THAT(flushed.getText(), HasSubstr("Error returned at , jwebsocketfilter.cpp:"));
}

}  // namespace
}  // namespace sockets::jinet
