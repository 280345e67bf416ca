#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the frame helpers and the rig

TEST(JWebSocketInputStreamDriverTest, ReadsGatherAcrossMessagesUntilTheBufferIsFull) {
    JWebSocketInputRig rig(false, true);
    rig.lower->feed(joined({serverFrame(kFinBinary, "abc"), serverFrame(kFinBinary, "defgh")}));
    const JWebSocketRead first = rig.read(6);
    EXPECT_EQ(first.code, QDError::eNoError);
    EXPECT_EQ(first.bytes, "abcdef");
    const JWebSocketRead second = rig.read(6);
    EXPECT_EQ(second.code, QDError::eNoError);
    EXPECT_EQ(second.bytes, "gh");
    EXPECT_EQ(rig.read(6).code, QDError::eTimeout);
}

TEST(JWebSocketInputStreamDriverTest, FragmentsAndEmptyFramesFlowAsTheirBytes) {
    JWebSocketInputRig rig(false, false);
    rig.lower->setReadChunk(3);
    rig.lower->feed(joined({serverFrame(kText, "one "), serverFrame(kContinuation, ""),
                            serverFrame(kFinContinuation, "two"), serverFrame(kFinText, " three")}));
    std::string got;
    for (JWebSocketRead read = rig.read(4); read.code == QDError::eNoError; read = rig.read(4)) {
        EXPECT_LE(read.count, 4u);
        got += read.bytes;
    }
    EXPECT_EQ(got, "one two three");
}

TEST(JWebSocketInputStreamDriverTest, BytesCopiedBeforeAnErrorAreReturnedFirst) {
    JWebSocketInputRig rig(false, true);
    rig.lower->feed(joined({serverFrame(kBinary, "abc"), serverFrame(kFinBinary, "new")}));
    const JWebSocketRead data = rig.read(10);
    EXPECT_EQ(data.code, QDError::eNoError);
    EXPECT_EQ(data.bytes, "abc");
    const JWebSocketRead refused = rig.read(10);
    EXPECT_EQ(refused.code, QDError::eBadState);
    EXPECT_THAT(refused.text, StartsWith("Parameter check \"!_hasPartialMessage\" failed at "));
    EXPECT_THAT(refused.text, HasSubstr("\n\tFragmented message is already being received at "));
    EXPECT_EQ(refused.count, 0u);
}

}  // namespace
}  // namespace sockets::jinet
