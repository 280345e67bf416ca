// What both input drivers do alike, run in message and in stream mode.
#include "sockets/jinet/websocket/JWebSocketInputDriverBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"
#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the frame helpers and the rig

// One parametrisation. name becomes the instance suffix, and message picks the message-mode rig
// over the stream-mode one.
struct Mode {
    const char* name;
    bool message;
    const char* continuationRefusal;  // the line the mode's fragment tracking adds
};

// Both modes refuse an orphan continuation, each with its own wording.
const Mode kModes[] = {
    {"message", true, "Fragmented message not being defragmented"},
    {"stream", false, "Fragmented message not being received"},
};

class JWebSocketInputDriverBaseTest : public ::testing::TestWithParam<Mode> {
protected:
    // With true as the second argument, text frames are refused, as FrameOfTheRefusedKind shows.
    JWebSocketInputRig rig{GetParam().message, true};
};

// Data before the peer's close is read first. After that, every read repeats the same queued end,
// with the close reason in its text, and the close is answered once.
TEST_P(JWebSocketInputDriverBaseTest, PeersCloseComesAfterTheDataOnEveryReadAndIsAnswered) {
    ASSERT_EQ(rig.created().getCode(), QDError::eNoError);
    rig.lower->feed(
        joined({serverFrame(kFinBinary, "data"), closeFrame(1000), serverFrame(kFinBinary, "late")}));

    const JWebSocketRead data = rig.read(100);
    EXPECT_EQ(data.code, QDError::eNoError);
    EXPECT_EQ(data.bytes, "data");
    // Three reads show that the end stays at the front of the queue rather than being consumed.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const JWebSocketRead closed = rig.read(100);
        EXPECT_EQ(closed.code, QDError::eEnd);
        EXPECT_EQ(closed.count, 0u);
        EXPECT_THAT(closed.text, StartsWith("Socket closed\n\tbecause of (2014) \"QDError::eEnd\" in , "
                                            "jwebsocketinputqueue.cpp:"));
        EXPECT_THAT(closed.text,
                    HasSubstr("\n\tWebSocket closed by peer with reason=1000\n\tError returned at "));
    }
    // Answered with the same status; "late", behind the close frame, was never delivered.
    EXPECT_THAT(rig.shutdownHandler->closeStatuses(), ElementsAre(1000));
}

// The stream ends with no close frame. refill hands eEnd to endOfStream, whose queued end reads as
// eIncomplete, and no close frame is asked for.
TEST_P(JWebSocketInputDriverBaseTest, TheStreamsEndWithoutACloseFrameIsAnAbnormalEnd) {
    rig.lower->feed(serverFrame(kFinBinary, "data"));
    rig.lower->endInput();
    EXPECT_EQ(rig.read(100).bytes, "data");
    for (int i = 0; i < 2; ++i) {
        const JWebSocketRead dropped = rig.read(100);
        EXPECT_EQ(dropped.code, QDError::eIncomplete);
        EXPECT_THAT(dropped.text,
                    StartsWith("WebSocket connection dropped without a close frame\n\tError occurred at "));
    }
    EXPECT_THAT(rig.shutdownHandler->closeStatuses(), IsEmpty());
}

// The first call drops "dropped" and stops at eTimeout when nothing more is below. The second
// drops data up to the peer's close and returns eEnd, which stays queued for the next read.
TEST_P(JWebSocketInputDriverBaseTest, DiscardingReadsUntilTheInputsEnd) {
    rig.lower->feed(serverFrame(kFinBinary, "dropped"));
    EXPECT_EQ(rig.driver->discardInput().getCode(), QDError::eTimeout);
    rig.lower->feed(joined({serverFrame(kFinBinary, "dropped too"), closeFrame(1001)}));
    EXPECT_EQ(rig.driver->discardInput().getCode(), QDError::eEnd);
    EXPECT_EQ(rig.read(100).code, QDError::eEnd);
}

TEST_P(JWebSocketInputDriverBaseTest, ContinuationWithoutAnOpenMessageEndsTheInputAfterEarlierData) {
    // What follows the refusal (data, a ping, the peer's close) is neither delivered nor answered.
    rig.lower->feed(joined({serverFrame(kFinBinary, "ab"), serverFrame(kFinContinuation, "cd"),
                            serverFrame(kFinBinary, "ef"), serverFrame(kPing, "p"), closeFrame(1000)}));
    // Everything before the refused continuation is still delivered.
    EXPECT_EQ(rig.read(100).bytes, "ab");
    for (int i = 0; i < 2; ++i) {
        const JWebSocketRead refused = rig.read(100);
        EXPECT_EQ(refused.code, QDError::eBadState);
        EXPECT_THAT(refused.text, StartsWith("Parameter check \""));
        EXPECT_THAT(refused.text, HasSubstr(GetParam().continuationRefusal));
    }
    // Exactly one protocol error close is asked for, although the peer's own close followed.
    EXPECT_THAT(rig.shutdownHandler->closeStatuses(), ElementsAre(kWebSocketCloseProtocolError));
}

// read(3) takes "one" in both modes: one 3-byte message, or 3 stream bytes. shutdownInput then
// drops "two" and "six", and every later read gets the shutdown failure.
TEST_P(JWebSocketInputDriverBaseTest, ShutdownDropsQueuedDataOrKeepsAnEndAlreadyQueued) {
    rig.lower->feed(joined(
        {serverFrame(kFinBinary, "one"), serverFrame(kFinBinary, "two"), serverFrame(kFinBinary, "six")}));
    EXPECT_EQ(rig.read(3).bytes, "one");
    rig.driver->shutdownInput();
    for (int i = 0; i < 2; ++i) {
        const JWebSocketRead shut = rig.read(100);
        EXPECT_EQ(shut.code, QDError::eUnexpected);
        EXPECT_THAT(shut.text, StartsWith("Socket shutdown for read\n\tError returned at "));
    }

    // A second rig shows that an end already queued before shutdownInput is kept and still read as
    // the peer's close.
    JWebSocketInputRig closed(GetParam().message, true);
    closed.lower->feed(
        joined({serverFrame(kFinBinary, "one"), serverFrame(kFinBinary, "two"), closeFrame(1001)}));
    EXPECT_EQ(closed.read(3).bytes, "one");
    closed.driver->shutdownInput();
    const JWebSocketRead end = closed.read(100);
    EXPECT_EQ(end.code, QDError::eEnd);
    EXPECT_THAT(end.text, HasSubstr("reason=1001"));
}

// An empty layer below gives a bare eTimeout with no text and count 0. A connect error is passed
// up with "Error returned" added and is not queued.
TEST_P(JWebSocketInputDriverBaseTest, WouldBlockBelowIsPlainAndOtherFailuresAreNotQueued) {
    const JWebSocketRead nothing = rig.read(100);
    EXPECT_EQ(nothing.code, QDError::eTimeout);
    EXPECT_EQ(nothing.text, "");
    EXPECT_EQ(nothing.count, 0u);

    rig.lower->failReads(QDNetworkError::eConnectError);
    const JWebSocketRead failed = rig.read(100);
    EXPECT_EQ(failed.code, QDNetworkError::eConnectError);
    EXPECT_THAT(failed.text, HasSubstr("Error returned at "));

    // 0 clears the injected failure, so the data fed next reads normally.
    rig.lower->failReads(0);
    rig.lower->feed(serverFrame(kFinBinary, "after"));
    EXPECT_EQ(rig.read(100).bytes, "after");
}

// Control frames are handled only when a read parses them, not when they are fed.
TEST_P(JWebSocketInputDriverBaseTest, PingsAndPongsGoToTheKeepAliveAgentDuringReads) {
    rig.lower->feed(
        joined({serverFrame(kPing, "hello"), serverFrame(kPong, "back"), serverFrame(kFinBinary, "x")}));
    EXPECT_THAT(rig.agent->pings(), IsEmpty());
    EXPECT_EQ(rig.read(100).bytes, "x");
    EXPECT_THAT(rig.agent->pings(), ElementsAre("hello"));
    EXPECT_THAT(rig.agent->pongs(), ElementsAre("back"));
}

// Two refused text frames lead to one close request with 1003.
TEST_P(JWebSocketInputDriverBaseTest, FrameOfTheRefusedKindAsksForACloseWith1003Once) {
    rig.lower->feed(
        joined({serverFrame(kFinBinary, "ok"), serverFrame(kFinText, "no"), serverFrame(kFinText, "no")}));
    EXPECT_EQ(rig.read(100).bytes, "ok");
    for (int i = 0; i < 2; ++i) {
        const JWebSocketRead refused = rig.read(100);
        EXPECT_EQ(refused.code, QDError::eBadFormat);
        EXPECT_THAT(refused.text, StartsWith("Textual data not supported\n\tError occurred at "));
    }
    EXPECT_THAT(rig.shutdownHandler->closeStatuses(), ElementsAre(kWebSocketCloseUnsupportedData));
}

// The frames are parsed where they were read: wherever the bytes are cut, in a frame's header, its
// extended length, its payload or between frames, the reader gets the same data. A message mode read
// is one message (marked off by "|"), a stream mode read whatever was there.
TEST_P(JWebSocketInputDriverBaseTest, InputCutAtAnyByteGivesTheSameData) {
    // 200 and 5000 both exceed 125, so their headers carry an extended length that a cut can
    // split.
    const std::string large = lettered(5000);
    const std::string medium(200, 'm');
    const std::vector<uint8_t> bytes = joined(
        {serverFrame(kFinBinary, "one"), serverFrame(kFinBinary, ""), serverFrame(kBinary, "frag"),
         serverFrame(kPing, "p"), serverFrame(kFinContinuation, "ment"), serverFrame(kFinBinary, medium),
         serverFrame(kFinBinary, large), serverFrame(kFinBinary, "last")});
    // In message mode the empty frame shows as "||", and "frag" and "ment" join into one message.
    // The ping between them is never data.
    const std::string expected = GetParam().message ? "one||fragment|" + medium + "|" + large + "|last|"
                                                    : "onefragment" + medium + large + "last";
    // Reads until the first non-success, which is eTimeout once the fed bytes are used up.
    const auto readAll = [](JWebSocketInputRig& reader, std::string& got) {
        for (JWebSocketRead read = reader.read(8192); read.code == QDError::eNoError;
             read = reader.read(8192)) {
            got += read.bytes + (GetParam().message ? "|" : "");
        }
    };
    // Every cut, from 0 (everything in the second feed) to bytes.size() (everything in the first).
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        JWebSocketInputRig cutRig(GetParam().message, true);
        cutRig.lower->feed(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        std::string got;
        readAll(cutRig, got);
        cutRig.lower->feed(
            std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end()));
        readAll(cutRig, got);
        ASSERT_EQ(got, expected) << "cut at " << cut;
        // The ping is handled exactly once, whichever feed holds it.
        ASSERT_THAT(cutRig.agent->pings(), ElementsAre("p")) << "cut at " << cut;
    }
}

// The driver is made by create alone, with no setNext. refill's state check fails, and count,
// preset to 9, comes back 0.
TEST_P(JWebSocketInputDriverBaseTest, ReadingBeforeTheLayerBelowIsSetIsAStateFailure) {
    IWebSocketInputDriverPtr driver;
    ASSERT_EQ((GetParam().message
                   ? JWebSocketInputMessageDriver::create(true, rig.agent, rig.shutdownHandler, driver)
                   : JWebSocketInputStreamDriver::create(true, rig.agent, rig.shutdownHandler, driver))
                  .getCode(),
              QDError::eNoError);
    uint8_t buffer[8];
    uint64_t count = 9;
    const QDResult refused = driver->read(buffer, sizeof(buffer), &count);
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"_next != nullptr\" failed at "));
    EXPECT_EQ(count, 0u);
}

// Instances are named by Mode::name, e.g. Modes/JWebSocketInputDriverBaseTest.X/message.
INSTANTIATE_TEST_SUITE_P(Modes, JWebSocketInputDriverBaseTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sockets::jinet
