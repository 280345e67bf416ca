/*
 * Tests the fragmenter through JWebSocketOutputRig, whose frames pass the output frame stream to a
 * recording layer below. The recorded bytes are decoded back into client frames and summaries. The
 * tests cover frame cuts at the 4096 limit, text mode, the count after a failure below, and null
 * data.
 */
#include "sockets/jinet/websocket/JWebSocketOutputFragmenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the rig and the decoder

// Distinct bytes, so that a frame out of place would show in the joined payloads.
std::string patternOf(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // The letters repeat every 23 bytes, and 4096 % 23 == 2, so each frame starts at a
        // different letter; a swapped frame would change the joined text.
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
}

struct Cut {
    size_t size;
    std::vector<std::string> frames;  // summaries, in order
};

TEST(JWebSocketOutputFragmenterTest, EachWriteIsOneMessageInFramesOfAtMost4096Bytes) {
    // 4097 = 4096 + 1 and 10000 = 4096 + 4096 + 1808. Size 0 still yields one empty final frame.
    const Cut kCuts[] = {
        {0, {"binary fin 0"}},
        {4096, {"binary fin 4096"}},
        {4097, {"binary 4096", "continuation fin 1"}},
        {10000, {"binary 4096", "continuation 4096", "continuation fin 1808"}},
    };
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(cut.size);
        JWebSocketOutputRig rig;
        const std::string message = patternOf(cut.size);
        // A sentinel, so the check below proves that write set the count even for 0 bytes.
        uint64_t written = 0xDEAD;
        const QDResult result =
            rig.fragmenter.write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written);
        EXPECT_EQ(result.getCode(), QDError::eNoError) << result.getText();
        EXPECT_EQ(written, cut.size);

        const JClientFrames wire = rig.wire();
        EXPECT_THAT(summariesOf(wire), ElementsAreArray(cut.frames));
        // The decoder consumed every byte written below, so no partial frame trails the message.
        EXPECT_EQ(wire.consumed, rig.lower->written().size());
        std::string joined;
        for (const JClientFrame& frame : wire.frames) {
            // Every client frame must be masked, whatever its kind.
            EXPECT_TRUE(frame.masked);
            joined += frame.text();
        }
        EXPECT_EQ(joined, message);
    }
}

TEST(JWebSocketOutputFragmenterTest, TextModeSendsTextDataFrames) {
    // The false argument gives text data frames, as the expected summary shows.
    JWebSocketOutputRig rig(false);
    uint64_t written = 0;
    ASSERT_EQ(rig.fragmenter.write(reinterpret_cast<const uint8_t*>("hi"), 2, &written).getCode(),
              QDError::eNoError);
    EXPECT_THAT(summariesOf(rig.wire()), ElementsAreArray({"text fin 2"}));
}

// The layer below takes the first frame whole, then fails.
class FailingAfterFirstWrite : public JRecordingLowerFilter {
public:
    // The first write is recorded as usual; every later write below then fails.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override {
        const QDResult result = JRecordingLowerFilter::write(data, length, written);
        failWrites(QDError::eSomeError);
        return result;
    }
};

TEST(JWebSocketOutputFragmenterTest, FailureBelowAfterTheFirstFrameCountsOnlyThatFrame) {
    JWebSocketOutputRig rig;
    const auto lower = std::make_shared<FailingAfterFirstWrite>();
    rig.stream->setNext(lower);
    const std::string message = patternOf(10000);
    uint64_t written = 0;

    const QDResult result =
        rig.fragmenter.write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written);

    EXPECT_EQ(result.getCode(), QDError::eSomeError);
    // The error text traces the failure through both the stream and the fragmenter.
    EXPECT_THAT(result.getText(), HasSubstr("Error returned at , jwebsocketoutputframestream.cpp:"));
    EXPECT_THAT(result.getText(), HasSubstr("Error returned at , jwebsocketoutputfragmenter.cpp:"));
    // Only the first frame was taken whole. The second frame's failure in the stream ends the
    // write before its bytes are counted.
    EXPECT_EQ(written, 4096u);
    EXPECT_THAT(summariesOf(decodeClientFrames(lower->written())), ElementsAreArray({"binary 4096"}));
}

TEST(JWebSocketOutputFragmenterTest, NullDataWithALengthIsRefusedBeforeAnyFrame) {
    JWebSocketOutputRig rig;
    uint64_t written = 0xDEAD;
    // Ten bytes at null must fail before any frame is composed, with written still reset to 0.
    const QDResult result = rig.fragmenter.write(nullptr, 10, &written);
    EXPECT_EQ(result.getCode(), QDError::eBadParameter);
    EXPECT_THAT(result.getText(),
                StartsWith("Parameter check \"data != nullptr || length == 0\" failed at "));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(rig.lower->written().empty());
}

}  // namespace
}  // namespace sockets::jinet
