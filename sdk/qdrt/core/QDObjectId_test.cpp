/*
 * Checks the descending identifiers and the fixed answers of the identity operations, using an
 * empty derived class.
 */
#include "qdrt/core/QDObjectId.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "qdrt/core/QDResultCode.h"

namespace {

class Identified : public QDObjectId<void> {};

TEST(QDObjectId, ObjectsMadeInTurnTakeDescendingIdentifiers) {
    const Identified first;
    const Identified second;
    // Holds only if no other thread constructs an object between these two.
    EXPECT_EQ(second.getObjectId(), first.getObjectId() - 1u);
    // The counter starts at 0xFFFFFFFF and hands out the decremented value, never the start.
    EXPECT_LT(first.getObjectId(), 0xFFFFFFFFu);
}

TEST(QDObjectId, IdentityOperationsAnswerForALocalObject) {
    const Identified object;
    // Calls go through a base reference, so the virtual operations are what gets checked.
    const QDObjectId<void>& identity = object;
    EXPECT_EQ(identity.getRemoteAdapter(), nullptr);
    EXPECT_EQ(identity.isInProcess().getCode(), QDStatus::eYes);
    EXPECT_EQ(identity.getProcessId(), static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(identity.getRemoteContext(), nullptr);
}

}  // namespace
