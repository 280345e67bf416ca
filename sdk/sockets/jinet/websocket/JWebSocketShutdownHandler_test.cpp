/*
 * Tests JWebSocketShutdownHandler over an output rig, with an input message driver reading the
 * rig's layer below, so that the handler's waits and its checks for the input's end run through
 * frame parsing. The cases cover closeWithStatus, shutdown for each side, and close.
 * closeWithStatus must send one close frame, shut the write side once that frame is written, and
 * let reads go on. close must wait for the peer and end by an answer, the stream's end, the
 * timeout or a second close. Frames on the wire are decoded back so that their status codes can be
 * compared.
 */
#include "sockets/jinet/websocket/JWebSocketShutdownHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/websocket/JWebSocketInputMessageDriver.h"
#include "sockets/jinet/websocket/testing/JRecordingShutdownHandler.h"
#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the rig, the decoder and the frames

constexpr uint8_t kOpcodeClose = 8;

// The status code a close frame carries.
int statusOf(const JClientFrame& frame) {
    // The two payload bytes are read big-endian, so 0x03 0xE8 gives 1000. Anything but a two-byte
    // close payload gives -1, which no status equals.
    return frame.opcode == kOpcodeClose && frame.payload.size() == 2
               ? frame.payload[0] << 8 | frame.payload[1]
               : -1;
}

// The handler over an output rig's pipeline, with a message driver reading the rig's layer below.
struct HandlerRig {
    HandlerRig() {
        // close and shutdown both require the layer below to be set first.
        handler->setNext(output.lower);
        // The driver reports to its own recording shutdown handler, so what the input pipeline
        // asks for on a close frame or a refusal never reaches the handler under test.
        const QDResult created = JWebSocketInputMessageDriver::create(
            true, output.agent, std::make_shared<JRecordingShutdownHandler>(), driver);
        EXPECT_EQ(created.getCode(), QDError::eNoError) << created.getText();
        driver->setNext(output.lower);
        // Without an input driver, close would skip the wait and close the layer below at once.
        handler->setInputDriver(driver);
    }

    // A read of the driver: its code.
    QDResultCode readCode() {
        // Only the result code of the read is compared, not the bytes.
        uint8_t buffer[64];
        uint64_t got = 0;
        return driver->read(buffer, sizeof(buffer), &got).getCode();
    }

    JWebSocketOutputRig output;
    std::shared_ptr<JWebSocketShutdownHandler> handler = std::make_shared<JWebSocketShutdownHandler>(
        output.stream, output.stream, output.composer, output.monitor);
    IWebSocketInputDriverPtr driver;
};

TEST(JWebSocketShutdownHandlerTest, CloseWithStatusSendsOneCloseFrameThenShutsTheWriteSide) {
    HandlerRig rig;
    // A peer frame left unread shows at the end that closeWithStatus keeps the input open.
    rig.output.lower->feed(serverFrame(kFinBinary, "still read"));
    rig.handler->closeWithStatus(1003);
    // A connection sends one close frame: a later answer is dropped.
    rig.handler->closeWithStatus(1000);

    const JClientFrames wire = rig.output.wire();
    // Only the first close frame, with 1003, reaches the wire, because the stream refuses the
    // second.
    ASSERT_THAT(summariesOf(wire), ElementsAre("close fin 2"));
    EXPECT_EQ(statusOf(wire.frames[0]), 1003);
    const QDResult refused = rig.output.stream->sendDataFrame(rig.output.dataFrame("late"));
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"!_hasCloseFrame\" failed at "));
    // The write side is shut once the frame is written, but the layer below is not closed, so the
    // queued peer frame still reads.
    EXPECT_THAT(rig.output.lower->shutdowns(), ElementsAre(SHUT_WR));
    EXPECT_EQ(rig.output.lower->closes(), 0);
    EXPECT_EQ(rig.readCode(), QDError::eNoError);
}

TEST(JWebSocketShutdownHandlerTest, CloseWithoutAStatusSendsAnEmptyCloseFrame) {
    HandlerRig rig;
    rig.handler->closeWithStatus(0);
    const JClientFrames wire = rig.output.wire();
    ASSERT_EQ(wire.frames.size(), 1u);
    EXPECT_EQ(wire.frames[0].opcode, kOpcodeClose);
    EXPECT_THAT(wire.frames[0].payload, IsEmpty());
}

TEST(JWebSocketShutdownHandlerTest, CloseFrameHeldBackByTheSocketShutsTheWriteSideOnceWritten) {
    HandlerRig rig;
    ASSERT_EQ(rig.output.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    // Three bytes are fewer than the close frame needs, so the frame stays queued and the write
    // side is not yet shut.
    rig.output.lower->setWriteRoom(3);
    rig.handler->closeWithStatus(1009);
    EXPECT_THAT(rig.output.lower->shutdowns(), IsEmpty());

    rig.output.lower->setWriteRoom(std::numeric_limits<uint64_t>::max());
    // Write readiness lets the rest go out. The sending step that finds the close frame written
    // then shuts the write side.
    rig.output.report(ISocketEvent::eWrite);

    const JClientFrames wire = rig.output.wire();
    ASSERT_EQ(wire.frames.size(), 1u);
    EXPECT_EQ(statusOf(wire.frames[0]), 1009);
    EXPECT_THAT(rig.output.lower->shutdowns(), ElementsAre(SHUT_WR));
}

struct ShutdownCase {
    int how;
    std::vector<int> statuses;   // of the close frames on the wire
    std::vector<int> shutdowns;  // of the layer below, after a flush
    QDResultCode read;           // the driver's next read
};

TEST(JWebSocketShutdownHandlerTest, ShutdownSendsANormalCloseForTheWriteSideAndEndsTheInputForTheReadSide) {
    // SHUT_RD sends nothing and ends the input, so the next read fails with eUnexpected. SHUT_WR
    // sends a 1000 close frame and reads still work. SHUT_RDWR does both, with the read side shut
    // first because the write side's shutdown waits for the flush.
    const ShutdownCase kCases[] = {
        {SHUT_RD, {}, {SHUT_RD}, QDError::eUnexpected},
        {SHUT_WR, {1000}, {SHUT_WR}, QDError::eNoError},
        {SHUT_RDWR, {1000}, {SHUT_RD, SHUT_WR}, QDError::eUnexpected},
    };
    for (const ShutdownCase& shutdownCase : kCases) {
        SCOPED_TRACE(shutdownCase.how);
        HandlerRig rig;
        // A peer frame already waiting separates an ended input (eUnexpected) from an open one
        // (eNoError).
        rig.output.lower->feed(serverFrame(kFinBinary, "queued"));

        rig.handler->shutdown(shutdownCase.how);
        // The flush writes the close frame, and the stream then shuts the layer below's write
        // side.
        EXPECT_EQ(rig.output.stream->flush().getCode(), QDNetworkStatus::eFlushAll);

        std::vector<int> statuses;
        for (const JClientFrame& frame : rig.output.wire().frames) {
            statuses.push_back(statusOf(frame));
        }
        EXPECT_THAT(statuses, ElementsAreArray(shutdownCase.statuses));
        EXPECT_THAT(rig.output.lower->shutdowns(), ElementsAreArray(shutdownCase.shutdowns));
        EXPECT_EQ(rig.readCode(), shutdownCase.read);
    }
}

TEST(JWebSocketShutdownHandlerTest, CloseSendsANormalCloseFrameAndWaitsForThePeersWhileMonitored) {
    struct Case {
        const char* name;
        bool monitored;
        std::vector<uint8_t> before;  // from the peer before the close
        std::vector<uint8_t> during;  // from the peer during the wait, then read readiness
        bool endDuring;               // the stream ends during the wait
        uint64_t waitedMs;            // time passed during the wait
        int closesDuring;             // closes of the layer below before the wait's end
    };
    const std::vector<uint8_t> peerClose = closeFrame(1000);
    // An unmonitored socket, or one whose input already holds the peer's close, is closed at once.
    // In the other cases the wait is ended by the peer's close after a dropped data frame, by the
    // stream's end, or by the full kCloseWaitMs passing.
    const Case cases[] = {
        {"not monitored: closed at once", false, {}, {}, false, 0, 1},
        {"the peer closed already: closed at once", true, peerClose, {}, false, 0, 1},
        {"the peer answers", true, {}, joined({serverFrame(kFinBinary, "dropped"), peerClose}), false, 0, 0},
        {"the stream ends", true, {}, {}, true, 0, 0},
        {"no answer within the wait", true, {}, {}, false, JWebSocketShutdownHandler::kCloseWaitMs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        if (c.monitored) {
            ASSERT_EQ(rig.output.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
        }
        rig.output.lower->feed(c.before);
        rig.handler->close();
        const JClientFrames wire = rig.output.wire();
        ASSERT_EQ(wire.frames.size(), 1u);
        EXPECT_EQ(statusOf(wire.frames[0]), 1000);
        // In the waiting cases close registers for reads and starts the timer, so the layer below
        // is still open here.
        EXPECT_EQ(rig.output.lower->closes(), c.closesDuring);
        if (c.closesDuring == 0) {
            // The wait has the registration: the user hears nothing more.
            rig.output.pass(c.waitedMs == 0 ? 0 : c.waitedMs - 1);
            rig.output.report(ISocketEvent::eRead);
            EXPECT_EQ(rig.output.lower->closes(), 0);
            rig.output.lower->feed(c.during);
            if (c.endDuring) {
                rig.output.lower->endInput();
            }
            // In the timeout case the last ms ends the wait. Otherwise read readiness lets the
            // handler drop the peer's data and meet the close frame or the stream's end.
            if (c.waitedMs != 0) {
                rig.output.pass(1);
            } else {
                rig.output.report(ISocketEvent::eRead);
            }
            // The handler held the registration throughout, so the user's listener heard none of
            // these events.
            EXPECT_THAT(rig.output.user.heard, IsEmpty());
        }
        EXPECT_EQ(rig.output.lower->closes(), 1);
        // drop withdraws the registration by monitoring with no events and no listener.
        EXPECT_EQ(rig.output.lower->registration().listener, nullptr);
        // Closing again changes nothing.
        rig.handler->close();
        EXPECT_EQ(rig.output.lower->closes(), 1);
    }
}

TEST(JWebSocketShutdownHandlerTest, ASecondCloseEndsTheWaitAtOnce) {
    HandlerRig rig;
    ASSERT_EQ(rig.output.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    rig.handler->close();
    EXPECT_EQ(rig.output.lower->closes(), 0);
    // A second close goes straight to drop, without waiting for the input or the timer.
    rig.handler->close();
    EXPECT_EQ(rig.output.lower->closes(), 1);
    EXPECT_EQ(rig.output.lower->registration().listener, nullptr);
    // The wait's timer went with it.
    rig.output.pass(JWebSocketShutdownHandler::kCloseWaitMs);
    EXPECT_EQ(rig.output.lower->closes(), 1);
}

}  // namespace
}  // namespace sockets::jinet
