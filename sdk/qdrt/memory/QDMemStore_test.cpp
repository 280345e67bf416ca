/*
 * Checks how QDMemStore sizes its buffer. Capacity grows in steps and is kept apart from the
 * logical size. Cutting the logical size zeroes the bytes it drops, and refused growth changes
 * nothing. setCapacity can cut the logical size, and copies and assignments take their size and
 * secure flag from the source. A QDMemWriter over a store is expected to grow it in the same
 * steps.
 */
#include "qdrt/memory/QDMemStore.h"

#include <gtest/gtest.h>

#include <vector>

#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/memory/testing/RecordingAllocator.h"

namespace {

// Every byte of the buffer, up to the capacity.
std::vector<uint8_t> bufferOf(QDMemStore& store) {
    return std::vector<uint8_t>(store.getData(), store.getData() + store.getCapacity());
}

}  // namespace

TEST(QDMemStore, ReserveGrowsInSteps) {
    struct Case {
        size_t minimum;
        size_t capacity;
    };
    // A minimum of 1 gets exactly 1 byte and 2 through 1023 get 1024, while 1024 and 4096 get the
    // step above them, 2048 and 5120; the logical size stays 0 in every case.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1024}, {1000, 1024}, {1023, 1024}, {1024, 2048}, {4096, 5120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        QDMemStore store;
        EXPECT_EQ(QDError::eNoError, store.reserve(c.minimum));
        EXPECT_EQ(c.capacity, store.getCapacity());
        EXPECT_EQ(0u, store.getSize());
    }

    // A capacity of 4096 is kept when less is asked, and a request no allocation can meet answers
    // eNoMemory with the capacity unchanged.
    QDMemStore store(4096);
    EXPECT_EQ(QDError::eNoError, store.reserve(100));
    EXPECT_EQ(4096u, store.getCapacity());
    EXPECT_EQ(QDError::eNoMemory, store.reserve(SIZE_MAX));
    EXPECT_EQ(4096u, store.getCapacity());
}

TEST(QDMemStore, LogicalSizeGrowsCapacityAndZeroesWhatItDrops) {
    QDMemStore store;
    ASSERT_EQ(QDError::eNoError, store.setSize(10));
    EXPECT_EQ(10u, store.getSize());
    EXPECT_EQ(1024u, store.getCapacity());
    for (uint8_t i = 0; i < 10; ++i) {
        store.getData()[i] = static_cast<uint8_t>(i + 1);
    }

    ASSERT_EQ(QDError::eNoError, store.setSize(4));
    EXPECT_EQ(4u, store.getSize());
    EXPECT_EQ(1024u, store.getCapacity());
    // After the cut to 4, bytes 4 to 9, which held 5 to 10, must read 0 again like the rest of the
    // 1024.
    std::vector<uint8_t> expected(1024, 0);
    for (uint8_t i = 0; i < 4; ++i) {
        expected[i] = static_cast<uint8_t>(i + 1);
    }
    EXPECT_EQ(expected, bufferOf(store));
}

TEST(QDMemStore, RefusedGrowthKeepsTheLogicalSize) {
    RecordingAllocator allocator;
    QDMemStore store(16, &allocator);
    ASSERT_EQ(QDError::eNoError, store.setSize(8));
    // Growing from 8 to 100 needs more than the capacity of 16, so the refusal leaves both the
    // size and the capacity as they were.
    allocator.refuse = true;
    EXPECT_EQ(QDError::eNoMemory, store.setSize(100));
    EXPECT_EQ(8u, store.getSize());
    EXPECT_EQ(16u, store.getCapacity());
}

TEST(QDMemStore, SetCapacityResizesTheBufferAndCutsTheLogicalSize) {
    QDMemStore store(4096);
    EXPECT_EQ(0u, store.getSize());
    EXPECT_EQ(4096u, store.getCapacity());
    ASSERT_EQ(QDError::eNoError, store.setSize(100));

    // A capacity equal to the logical size still changes the buffer.
    ASSERT_EQ(QDError::eNoError, store.setCapacity(100));
    EXPECT_EQ(100u, store.getCapacity());
    EXPECT_EQ(100u, store.getSize());

    // A capacity below the logical size takes the size down with it, from 100 to 40 and then to 1.
    ASSERT_EQ(QDError::eNoError, store.setCapacity(40));
    EXPECT_EQ(40u, store.getCapacity());
    EXPECT_EQ(40u, store.getSize());

    ASSERT_EQ(QDError::eNoError, store.setCapacity(1));
    EXPECT_EQ(1u, store.getCapacity());
    EXPECT_EQ(1u, store.getSize());
}

TEST(QDMemStore, CopiesUseAllTheirBytes) {
    QDMemBlock block("abcdef", 6);
    block.setSecure(true);
    // A copy of a block gets a capacity equal to the block's size rather than a step, and it keeps
    // the secure flag.
    const QDMemStore copy(block);
    EXPECT_EQ(6u, copy.getSize());
    EXPECT_EQ(6u, copy.getCapacity());
    EXPECT_TRUE(copy.isSecure());

    QDMemStore store(4096);
    ASSERT_EQ(QDError::eNoError, store.setSize(3));
    const QDMemStore storeCopy(store);
    EXPECT_EQ(3u, storeCopy.getSize());

    QDMemStore assigned(4096);
    // Assignment keeps the target's larger capacity of 4096 and takes only the size and the bytes;
    // assigning a non-secure store afterwards clears the flag.
    assigned = block;
    EXPECT_EQ(6u, assigned.getSize());
    EXPECT_EQ(4096u, assigned.getCapacity());
    EXPECT_TRUE(assigned == block);
    assigned = store;
    EXPECT_EQ(3u, assigned.getSize());
    EXPECT_FALSE(assigned.isSecure());
}

TEST(QDMemStore, WriterGrowsTheStoreInSteps) {
    QDMemStore store;
    QDMemWriter writer(store);
    const std::vector<uint8_t> bytes(1500, 7);
    // 1500 bytes go past the first step, so the store grows to 2048, and byte 1500, just past the
    // size, reads 0.
    ASSERT_EQ(QDError::eNoError, writer.writeBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(1500u, store.getSize());
    EXPECT_EQ(2048u, store.getCapacity());
    EXPECT_EQ(0, store.getData()[1500]);
}
