/*
 * Tests the random pool against a counting source whose bytes run 0, 1, 2 and on across calls, so
 * each byte handed out shows which draw and offset it came from. The first test checks four
 * things: the batch is drawn only on the first request, copies of the function share it, it is
 * used up before a new draw, and a larger request goes past it. The second test checks that a
 * failing source leaves the block empty and that the pool draws again on the next call.
 */
#include "sockets/jinet/websocket/JWebSocketRandomPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// A source whose bytes count up from 0 across calls, recording the size of each call.
class CountingSource {
public:
    JWebSocketRandomDataFunction function() {
        // The lambda captures this, so the source must outlive every function made from it. The
        // uint8_t cast wraps the count at 256, so a 1024-byte batch counts 0 to 255 four times.
        return [this](size_t count, QDMemBlock& block) -> QDResult {
            calls.push_back(count);
            // The call is recorded before the failure, so a failed draw still shows in calls.
            if (failure != 0) {
                return QDResult(failure, "source failed");
            }
            std::vector<uint8_t> bytes(count);
            for (uint8_t& byte : bytes) {
                byte = static_cast<uint8_t>(_next++);
            }
            QDMemWriter writer(block);
            return writer.writeBytes(bytes.data(), count);
        };
    }

    std::vector<size_t> calls;
    QDResultCode failure = 0;

private:
    size_t _next = 0;
};

// A failed draw is flagged without stopping the test, and whatever the block holds is returned.
std::vector<uint8_t> take(const JWebSocketRandomDataFunction& random, size_t count) {
    QDMemBlock block;
    EXPECT_EQ(random(count, block).getCode(), QDError::eNoError);
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

TEST(JWebSocketRandomPoolTest, HandsOutEachByteOfABatchOnceAndInOrder) {
    CountingSource source;
    JWebSocketRandomDataFunction random;
    ASSERT_EQ(makeWebSocketRandomPool(source.function(), random).getCode(), QDError::eNoError);
    // No byte is drawn before the first request.
    EXPECT_THAT(source.calls, ::testing::IsEmpty());

    EXPECT_EQ(take(random, 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    // A copy of the function shares the pool, so it goes on where the first stopped.
    const JWebSocketRandomDataFunction copy = random;
    EXPECT_EQ(take(copy, 4), (std::vector<uint8_t>{4, 5, 6, 7}));
    // With the two takes above, 256 requests of four bytes use exactly the 1024-byte batch. The
    // pool refills only when fewer than count bytes remain, so there is no second draw yet.
    for (size_t i = 2; i < kWebSocketRandomBatchSize / 4; ++i) {
        take(random, 4);
    }
    EXPECT_THAT(source.calls, ElementsAre(kWebSocketRandomBatchSize));
    // The batch is used up: the next key comes from a new one.
    EXPECT_EQ(take(random, 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_THAT(source.calls, ElementsAre(kWebSocketRandomBatchSize, kWebSocketRandomBatchSize));

    // 1025 bytes is more than kWebSocketRandomBatchSize, so the request goes to the source as one
    // call of that size and the batch is left alone.
    EXPECT_EQ(take(random, kWebSocketRandomBatchSize + 1).size(), kWebSocketRandomBatchSize + 1);
    EXPECT_THAT(source.calls, ElementsAre(kWebSocketRandomBatchSize, kWebSocketRandomBatchSize,
                                          kWebSocketRandomBatchSize + 1));
}

TEST(JWebSocketRandomPoolTest, SourceFailureHandsOutNothingAndTheNextCallDrawsAgain) {
    CountingSource source;
    JWebSocketRandomDataFunction random;
    ASSERT_EQ(makeWebSocketRandomPool(source.function(), random).getCode(), QDError::eNoError);
    source.failure = QDError::ePreconditionFailed;
    QDMemBlock block;
    const QDResult failed = random(4, block);
    EXPECT_EQ(failed.getCode(), QDError::ePreconditionFailed);
    EXPECT_THAT(failed.getText(), StartsWith("source failed\n\tError returned at "));
    // The refill failed before any byte was written, so the block stays empty.
    EXPECT_EQ(block.getSize(), 0u);

    source.failure = 0;
    EXPECT_EQ(take(random, 4).size(), 4u);
    // The failed refill left the pool without bytes, so this call draws again: two calls in all.
    EXPECT_EQ(source.calls.size(), 2u);
}

}  // namespace
}  // namespace sockets::jinet
