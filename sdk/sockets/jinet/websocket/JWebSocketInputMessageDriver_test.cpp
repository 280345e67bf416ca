/*
 * Tests what only message mode does. Fragments wait for the final one and are read as one message.
 * A buffer too short gets the message's length and leaves it queued. A new data frame inside an
 * open message is refused with a 1002 close request. A joined message is capped: frames of kMiB
 * bytes reach kMaxMessageLength at sixteen, 16 × 1048576 = 16777216 bytes, and pass it at
 * seventeen.
 */
#include "sockets/jinet/websocket/JWebSocketInputMessageDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"
#include "sockets/jinet/websocket/JWebSocketInputDefragmenter.h"
#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the frame helpers and the rig

constexpr size_t kMiB = 1024 * 1024;

TEST(JWebSocketInputMessageDriverTest, FragmentsAreReadAsOneMessageOnceTheFinArrives) {
    // The second argument false lets the text frames through, unlike the refusal in the shared
    // tests.
    JWebSocketInputRig rig(true, false);
    rig.lower->feed(joined({serverFrame(kText, "ab"), serverFrame(kContinuation, "cd")}));
    // Two non-final fragments queue nothing, so the read waits with eTimeout and count 0.
    const JWebSocketRead waiting = rig.read(100);
    EXPECT_EQ(waiting.code, QDError::eTimeout);
    EXPECT_EQ(waiting.count, 0u);

    rig.lower->feed(serverFrame(kFinContinuation, "ef"));
    const JWebSocketRead message = rig.read(100);
    EXPECT_EQ(message.code, QDError::eNoError);
    EXPECT_EQ(message.bytes, "abcdef");
    // The joined message was popped, so nothing remains.
    EXPECT_EQ(rig.read(100).code, QDError::eTimeout);
}

TEST(JWebSocketInputMessageDriverTest, ShortBufferGetsTheLengthAndTheMessageStaysQueued) {
    JWebSocketInputRig rig(true, true);
    // The empty message behind it checks that a zero-length message reads as success with count 0.
    rig.lower->feed(joined({serverFrame(kFinBinary, "twelve bytes"), serverFrame(kFinBinary, "")}));
    // One byte short: the message stays queued, and count reports its 12 bytes.
    const JWebSocketRead shortRead = rig.read(11);
    EXPECT_EQ(shortRead.code, QDError::eTooLong);
    EXPECT_EQ(shortRead.text, "Insufficient buffer for the next message");
    EXPECT_EQ(shortRead.count, 12u);

    EXPECT_EQ(rig.read(12).bytes, "twelve bytes");
    const JWebSocketRead empty = rig.read(12);
    EXPECT_EQ(empty.code, QDError::eNoError);
    EXPECT_EQ(empty.count, 0u);
}

TEST(JWebSocketInputMessageDriverTest, DataFrameWhileAMessageIsOpenIsRefused) {
    JWebSocketInputRig rig(true, true);
    rig.lower->feed(joined({serverFrame(kBinary, "open"), serverFrame(kFinBinary, "new")}));
    const JWebSocketRead refused = rig.read(100);
    EXPECT_EQ(refused.code, QDError::eBadState);
    // The defragmenter's check text comes first, then its own added line.
    EXPECT_THAT(refused.text, StartsWith("Parameter check \"_partialMessage.get() == nullptr\" failed at "));
    EXPECT_THAT(refused.text, HasSubstr("\n\tFragmented message already being defragmented at "));
    EXPECT_THAT(rig.shutdownHandler->closeStatuses(), ElementsAre(kWebSocketCloseProtocolError));
}

// Sixteen fragments of 1 MiB fill a message to its cap exactly; a seventeenth passes it.
TEST(JWebSocketInputMessageDriverTest, JoinedMessageIsCappedAndThePeerToldWith1009) {
    const std::vector<uint8_t> payload(kMiB, 0x42);
    std::vector<uint8_t> atCap = serverFrame(kBinary, payload);
    // i runs from 1 to 15, adding fifteen continuations, the last one final, for sixteen frames in
    // all.
    for (int i = 1; i < 16; ++i) {
        const std::vector<uint8_t> next = serverFrame(i == 15 ? kFinContinuation : kContinuation, payload);
        atCap.insert(atCap.end(), next.begin(), next.end());
    }
    JWebSocketInputRig full(true, true);
    full.lower->feed(atCap);
    const JWebSocketRead whole = full.read(JWebSocketInputDefragmenter::kMaxMessageLength);
    EXPECT_EQ(whole.code, QDError::eNoError);
    EXPECT_EQ(whole.count, JWebSocketInputDefragmenter::kMaxMessageLength);

    std::vector<uint8_t> over = serverFrame(kBinary, payload);
    // Sixteen non-final continuations follow the first frame, so the seventeenth MiB passes the
    // cap before any final frame.
    for (int i = 1; i < 17; ++i) {
        const std::vector<uint8_t> next = serverFrame(kContinuation, payload);
        over.insert(over.end(), next.begin(), next.end());
    }
    JWebSocketInputRig capped(true, true);
    capped.lower->feed(over);
    // The refusal is queued before any message, so the buffer's size does not matter.
    const JWebSocketRead refused = capped.read(100);
    EXPECT_EQ(refused.code, QDError::eTooMany);
    EXPECT_THAT(refused.text,
                StartsWith("Fragmented message longer than 16777216 bytes\n\tError occurred at "));
    EXPECT_THAT(capped.shutdownHandler->closeStatuses(), ElementsAre(kWebSocketCloseMessageTooBig));
    // The cap's end stays queued, so the next read repeats it.
    EXPECT_EQ(capped.read(100).code, QDError::eTooMany);
}

}  // namespace
}  // namespace sockets::jinet
