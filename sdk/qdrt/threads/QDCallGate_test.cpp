#include "qdrt/threads/QDCallGate.h"

#include <gtest/gtest.h>

namespace {

TEST(QDCallGate, LetsCallsThroughUntilClosed) {
    QDCallGate gate;
    ASSERT_TRUE(gate.enter());
    gate.leave();
    gate.close();
    EXPECT_FALSE(gate.enter());
    // A repeat finds nothing to wait for either.
    gate.close();
}

// A callee that closes its own gate from inside a call, even from inside a second call on the same
// thread, goes on at once.
TEST(QDCallGate, AClosingCallOfTheSameThreadIsNotWaitedFor) {
    QDCallGate gate;
    ASSERT_TRUE(gate.enter());
    ASSERT_TRUE(gate.enter());
    gate.close();
    EXPECT_FALSE(gate.enter());
    gate.leave();
    gate.leave();
}

}  // namespace
