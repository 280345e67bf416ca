#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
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

// A frame larger than a read below whose payload fits in what is left of the reader's buffer is
// received there in place and handed out only once whole: wherever the input is cut, the reader gets
// the same bytes, and never part of a frame before the rest of it has come.
TEST(JWebSocketInputStreamDriverTest, LargeFramesGiveTheSameBytesWhereverTheInputIsCut) {
    const std::string large = lettered(16400);
    const std::vector<uint8_t> bytes =
        joined({serverFrame(kFinBinary, "12"), serverFrame(kBinary, large), serverFrame(kPing, "p"),
                serverFrame(kFinContinuation, "34"), serverFrame(kFinBinary, "56")});
    const std::string whole = "12" + large + "3456";
    const std::vector<std::string> frameEnds = {"", "12", "12" + large, "12" + large + "34", whole};
    const auto readAll = [](JWebSocketInputRig& reader, std::string& got) {
        for (JWebSocketRead read = reader.read(17000); read.code == QDError::eNoError;
             read = reader.read(17000)) {
            got += read.bytes;
        }
    };
    // Reads below of any size, or of at most 4096 bytes, so that a frame received in place gets some
    // of its bytes before the cut and must keep them until the rest comes.
    for (const size_t chunk : {bytes.size(), size_t{4096}}) {
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            JWebSocketInputRig rig(false, true);
            rig.lower->setReadChunk(chunk);
            rig.lower->feed(
                std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            std::string got;
            readAll(rig, got);
            ASSERT_THAT(frameEnds, Contains(got)) << "cut at " << cut << ", reads of " << chunk;
            rig.lower->feed(
                std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end()));
            readAll(rig, got);
            ASSERT_EQ(got, whole) << "cut at " << cut << ", reads of " << chunk;
            ASSERT_THAT(rig.agent->pings(), ElementsAre("p")) << "cut at " << cut << ", reads of " << chunk;
        }
    }
}

// Received in place, a large frame is still read on from below in pieces, checked whole, and lost
// whole when the stream ends inside it.
TEST(JWebSocketInputStreamDriverTest, LargeFramesReceivedInPlaceKeepTheirChecksAndEnds) {
    const std::string text = multibyteText(20000);
    const std::vector<uint8_t> large = serverFrame(kFinBinary, lettered(30000));
    const struct {
        const char* name;
        bool binary;
        std::vector<uint8_t> bytes;
        size_t chunk;       // the most one read below hands out
        bool ended;         // the stream ends behind the bytes
        std::string data;   // what the reads hand out
        QDResultCode code;  // what the read after the data answers
    } cases[] = {
        {"binary, read on in pieces", true, large, 1000, false, lettered(30000), QDError::eTimeout},
        {"text, read on in pieces", false, serverFrame(kFinText, text), 777, false, text, QDError::eTimeout},
        {"text that is not UTF-8 at its end", false,
         joined({serverFrame(kFinText, "ok"), serverFrame(kFinText, text + "\xFF")}), 4096, false, "ok",
         QDError::eBadFormat},
        {"the stream ends inside the payload", true,
         joined({serverFrame(kFinBinary, "ok"), std::vector<uint8_t>(large.begin(), large.end() - 1)}), 5000,
         true, "ok", QDError::eIncomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JWebSocketInputRig rig(false, c.binary);
        rig.lower->setReadChunk(c.chunk);
        rig.lower->feed(c.bytes);
        if (c.ended) {
            rig.lower->endInput();
        }
        std::string got;
        JWebSocketRead read = rig.read(65536);
        for (; read.code == QDError::eNoError; read = rig.read(65536)) {
            got += read.bytes;
        }
        EXPECT_EQ(got, c.data);
        EXPECT_EQ(read.code, c.code);
        EXPECT_EQ(read.count, 0u);
    }
}

}  // namespace
}  // namespace sockets::jinet
