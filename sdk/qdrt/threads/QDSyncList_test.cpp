/*
 * Checks the list's limits: an empty wait, a null add, 64 adds given positions 0 to 63, a
 * look-only wait over 63 objects, and the refusals of a full list.
 */
#include "qdrt/threads/QDSyncList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qdrt/threads/QDEvent.h"

namespace {

TEST(QDSyncList, HoldsSixtyFourButWaitsOnSixtyThreeAtMost) {
    QDSyncList list;
    EXPECT_EQ(list.wait(0, false, nullptr).getCode(), QDThreadError::eNotInitialized);
    EXPECT_EQ(list.add(nullptr, nullptr).getCode(), QDError::eNullPointer);

    std::vector<std::unique_ptr<QDEvent>> events;
    for (uint32_t i = 0; i < QDSyncList::kCapacity; ++i) {
        events.push_back(std::make_unique<QDEvent>("listed", QDEvent::kManualReset, 0));
        uint32_t index = 0xFFFFFFFF;
        ASSERT_EQ(list.add(events.back().get(), &index).getCode(), QDError::eNoError);
        EXPECT_EQ(index, i);
        // At i == 62 the list holds 63 unsignalled manual-reset events; a time-out of 0 makes one
        // pass, so eTimeout shows that waitMultiple accepted that count.
        if (i == 62) {
            // 63 objects: a wait that only looks, over the largest list it takes.
            EXPECT_EQ(list.wait(0, false, nullptr).getCode(), QDError::eTimeout);
        }
    }
    QDEvent oneMore("one more", QDEvent::kManualReset, 0);
    uint32_t index = 0xFFFFFFFF;
    EXPECT_EQ(list.add(&oneMore, &index).getCode(), QDError::eTooMany);
    // A refused add leaves *index untouched.
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(list.wait(0, false, nullptr).getCode(), QDError::ePreconditionFailed);
}

}  // namespace
