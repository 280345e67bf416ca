/*
 * Tests the output frame stream through JWebSocketOutputRig. Its recording layer below can limit
 * how many bytes it takes, fail writes, and record registrations and shutdowns. report delivers
 * socket events through the monitor, and pass advances the keep-alive clock. The tests cover
 * resuming on write readiness, frame order, flush results, kept bytes after failure, a shut output
 * and the keep-alive restart.
 */
#include "sockets/jinet/websocket/JWebSocketOutputFrameStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the rig and the decoder

// Write room this large lets the layer below take everything offered.
constexpr uint64_t kStreamUnlimited = std::numeric_limits<uint64_t>::max();

// The frame's composed bytes, which are exactly what the wire must receive for it.
std::vector<uint8_t> streamBytesOf(const JWebSocketFramePtr& frame) {
    return std::vector<uint8_t>(frame->getData(), frame->getData() + frame->getSize());
}

std::vector<uint8_t> concatenated(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class JWebSocketOutputFrameStreamTest : public ::testing::Test {
protected:
    // Each test starts with read readiness registered, so write registration shows up as an added
    // bit and its withdrawal as that bit gone.
    void SetUp() override {
        ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    }

    uint32_t registeredEvents() const { return rig.lower->registration().events; }

    JWebSocketOutputRig rig;
};

TEST_F(JWebSocketOutputFrameStreamTest, PartlyWrittenFrameResumesOnWriteReadinessThenTheRestInOrder) {
    const JWebSocketFramePtr first = rig.dataFrame("the first frame's payload");
    const JWebSocketFramePtr second = rig.dataFrame("second");
    const std::vector<uint8_t> expected = concatenated({streamBytesOf(first), streamBytesOf(second)});
    // The first frame gets only 10 bytes; its rest becomes the current frame and the second frame
    // queues behind it.
    rig.lower->setWriteRoom(10);

    EXPECT_EQ(rig.stream->sendDataFrame(first).getCode(), QDError::eNoError);
    EXPECT_EQ(rig.stream->sendDataFrame(second).getCode(), QDError::eNoError);
    EXPECT_EQ(rig.lower->written().size(), 10u);
    EXPECT_EQ(rig.stream->hasPendingOutput(), QDStatus::eYes);
    // Write readiness was added because bytes wait.
    EXPECT_EQ(registeredEvents(), ISocketEvent::eRead | ISocketEvent::eWrite);
    // The registered listener is the monitor, which passes write events on to the stream.
    EXPECT_EQ(rig.lower->registration().listener, rig.monitor.get());

    rig.lower->setWriteRoom(kStreamUnlimited);
    rig.report(ISocketEvent::eWrite);

    // The first frame's remainder went out before the second frame, with nothing repeated or
    // skipped.
    EXPECT_EQ(rig.lower->written(), expected);
    EXPECT_EQ(rig.stream->hasPendingOutput(), QDStatus::eNo);
    // Once everything is out, write readiness is no longer asked for, and the user, who asked for
    // read readiness only, heard none of it.
    EXPECT_EQ(registeredEvents(), ISocketEvent::eRead);
    EXPECT_THAT(rig.user.heard, IsEmpty());
}

TEST_F(JWebSocketOutputFrameStreamTest, ControlFramesOvertakeQueuedDataButNotAHalfWrittenFrame) {
    // Only 10 bytes of "begun" are taken, so it stays current while the later frames wait.
    rig.lower->setWriteRoom(10);
    ASSERT_EQ(rig.stream->sendDataFrame(rig.dataFrame("begun")).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.stream->sendDataFrame(rig.dataFrame("queued")).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.stream->sendPingFrame(rig.pingFrame()).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.stream->sendPongFrame(rig.pongFrame("P")).getCode(), QDError::eNoError);

    rig.lower->setWriteRoom(kStreamUnlimited);
    rig.report(ISocketEvent::eWrite);

    const JClientFrames wire = rig.wire();
    // The half-written frame finishes first, then the pong, the ping, and last the queued data.
    EXPECT_THAT(summariesOf(wire), ElementsAre("binary fin 5", "pong fin 1", "ping fin 4", "binary fin 6"));
    ASSERT_EQ(wire.frames.size(), 4u);
    EXPECT_EQ(wire.frames[0].text(), "begun");
    EXPECT_EQ(wire.frames[1].text(), "P");
    EXPECT_EQ(wire.frames[3].text(), "queued");
}

// The pings wait in their slot behind a frame the socket has not taken whole.
TEST_F(JWebSocketOutputFrameStreamTest, TwoPingsBeforeEitherIsSentGoOutAsTheLaterOne) {
    const JWebSocketFramePtr data = rig.dataFrame("data");
    const JWebSocketFramePtr earlier = rig.pingFrame();
    const JWebSocketFramePtr later = rig.pingFrame();
    const std::vector<uint8_t> expected = concatenated({streamBytesOf(data), streamBytesOf(later)});
    // With room 1, the data frame stays current, so both pings wait in the one slot.
    rig.lower->setWriteRoom(1);
    ASSERT_EQ(rig.stream->sendDataFrame(data).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.stream->sendPingFrame(earlier).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.stream->sendPingFrame(later).getCode(), QDError::eNoError);

    rig.lower->setWriteRoom(kStreamUnlimited);
    EXPECT_EQ(rig.stream->flush().getCode(), QDNetworkStatus::eFlushAll);

    // The earlier ping never reaches the wire; the later one replaced it.
    EXPECT_EQ(rig.lower->written(), expected);
}

struct FlushCase {
    const char* label;
    // Room 0 while queueing keeps the frame waiting until the flush.
    bool queued;        // a frame is queued while the layer below takes nothing
    uint64_t room;      // what the layer below takes afterwards
    QDResultCode code;  // of the flush
    uint32_t events;    // registered afterwards
};

TEST_F(JWebSocketOutputFrameStreamTest, FlushTellsWhetherAllSomeOrNothingLeft) {
    // A frame taken in full gives eFlushAll and drops write readiness. A frame partly taken gives
    // eFlushSome and one not taken gives eFlushNone, and both keep write readiness.
    const FlushCase kCases[] = {
        {"nothing queued", false, kStreamUnlimited, QDNetworkStatus::eFlushAll, ISocketEvent::eRead},
        {"nothing taken", true, 0, QDNetworkStatus::eFlushNone, ISocketEvent::eRead | ISocketEvent::eWrite},
        {"part taken", true, 5, QDNetworkStatus::eFlushSome, ISocketEvent::eRead | ISocketEvent::eWrite},
        {"all taken", true, kStreamUnlimited, QDNetworkStatus::eFlushAll, ISocketEvent::eRead},
    };
    for (const FlushCase& flushCase : kCases) {
        SCOPED_TRACE(flushCase.label);
        // Each case uses a fresh rig, so registrations from an earlier case cannot carry over.
        JWebSocketOutputRig fresh;
        ASSERT_EQ(fresh.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
        fresh.lower->setWriteRoom(0);
        if (flushCase.queued) {
            ASSERT_EQ(fresh.stream->sendDataFrame(fresh.dataFrame("payload")).getCode(), QDError::eNoError);
        }
        fresh.lower->setWriteRoom(flushCase.room);

        EXPECT_EQ(fresh.stream->flush().getCode(), flushCase.code);
        EXPECT_EQ(fresh.lower->registration().events, flushCase.events);
    }
}

TEST_F(JWebSocketOutputFrameStreamTest, FailureBelowIsReturnedAndTheUnsentBytesKept) {
    const JWebSocketFramePtr frame = rig.dataFrame("kept");
    const std::vector<uint8_t> expected = streamBytesOf(frame);
    // Every write below fails, so the frame keeps all its bytes as the current frame.
    rig.lower->failWrites(QDError::eIOError);

    const QDResult sent = rig.stream->sendDataFrame(frame);
    EXPECT_EQ(sent.getCode(), QDError::eIOError);
    EXPECT_THAT(sent.getText(), HasSubstr("Error returned at , jwebsocketoutputframestream.cpp:"));
    EXPECT_EQ(rig.stream->hasPendingOutput(), QDStatus::eYes);
    // The kept frame meets the same failure again on flush.
    EXPECT_EQ(rig.stream->flush().getCode(), QDError::eIOError);

    // With 0 failures set, writes go through again and the kept bytes are sent whole.
    rig.lower->failWrites(0);
    EXPECT_EQ(rig.stream->flush().getCode(), QDNetworkStatus::eFlushAll);
    EXPECT_EQ(rig.lower->written(), expected);
}

TEST_F(JWebSocketOutputFrameStreamTest, ShutOutputTakesNoMoreFramesAndShutsTheWriteSideOnceTheQueueIsOut) {
    // Room 0 keeps "before" waiting, so the shutdown comes while a frame is still unsent.
    rig.lower->setWriteRoom(0);
    ASSERT_EQ(rig.stream->sendDataFrame(rig.dataFrame("before")).getCode(), QDError::eNoError);
    rig.stream->shutdownOutput();

    for (const QDResult& refused :
         {rig.stream->sendDataFrame(rig.dataFrame("after")), rig.stream->sendPongFrame(rig.pongFrame("P"))}) {
        // A shut output refuses data and control frames alike, with the shutdown check named.
        EXPECT_EQ(refused.getCode(), QDError::eBadState);
        EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"!_isShutdown\" failed at "));
    }
    EXPECT_EQ(rig.stream->flush().getCode(), QDNetworkStatus::eFlushNone);
    // The write side is not shut while a frame still waits.
    EXPECT_THAT(rig.lower->shutdowns(), IsEmpty());

    rig.lower->setWriteRoom(kStreamUnlimited);
    EXPECT_EQ(rig.stream->flush().getCode(), QDNetworkStatus::eFlushAll);
    EXPECT_THAT(summariesOf(rig.wire()), ElementsAre("binary fin 6"));
    // Once the waiting frame is out, the flush shuts the write side exactly once.
    EXPECT_THAT(rig.lower->shutdowns(), ElementsAre(SHUT_WR));
}

TEST_F(JWebSocketOutputFrameStreamTest, EveryWrittenByteRestartsTheKeepAliveTimer) {
    rig.pass(20000);
    rig.lower->setWriteRoom(3);
    // Only 3 bytes go out here, which is enough to restart the keep-alive timer.
    ASSERT_EQ(rig.stream->sendDataFrame(rig.dataFrame("abc")).getCode(), QDError::eNoError);
    rig.pass(20000);
    rig.lower->setWriteRoom(kStreamUnlimited);
    // Sending the rest restarts the timer again, 40000 after the test began.
    rig.report(ISocketEvent::eWrite);

    // The ping is due 30000 after the last restart, not after the first bytes sent.
    rig.pass(29999);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
    rig.pass(1);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
}

}  // namespace
}  // namespace sockets::jinet
