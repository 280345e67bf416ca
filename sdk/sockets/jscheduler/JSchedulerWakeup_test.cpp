/*
 * Checks the wake-up descriptor through poll with no timeout. Any number of signals leaves one
 * readable state, which clear empties. Writes are held back to the end of the outermost
 * DeferScope, and the deferral keeps the wake-up alive past its last other owner.
 */
#include "sockets/jscheduler/JSchedulerWakeup.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>

namespace sockets::jscheduler {
namespace {

// A zero timeout makes poll report the current state without blocking.
bool isReadable(const JSchedulerWakeup& wakeup) {
    pollfd watched{wakeup.getDescriptor(), POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

TEST(JSchedulerWakeupTest, SignalMakesTheDescriptorReadableUntilCleared) {
    const auto wakeup = std::make_shared<JSchedulerWakeup>();
    ASSERT_GE(wakeup->getDescriptor(), 0);
    EXPECT_FALSE(isReadable(*wakeup));

    wakeup->signal();
    // The second signal finds the flag set and skips its write, and a single clear still empties
    // the descriptor.
    wakeup->signal();
    EXPECT_TRUE(isReadable(*wakeup));
    wakeup->clear();
    EXPECT_FALSE(isReadable(*wakeup));

    // clear reset the flag, so this signal writes again.
    wakeup->signal();
    EXPECT_TRUE(isReadable(*wakeup));
}

TEST(JSchedulerWakeupTest, SignalInsideDeferScopesWritesWhenTheOutermostEnds) {
    const auto wakeup = std::make_shared<JSchedulerWakeup>();
    {
        const JSchedulerWakeup::DeferScope outer;
        {
            const JSchedulerWakeup::DeferScope inner;
            wakeup->signal();
        }
        // The inner scope has ended, but the outer one still holds the write.
        EXPECT_FALSE(isReadable(*wakeup));
    }
    EXPECT_TRUE(isReadable(*wakeup));
}

TEST(JSchedulerWakeupTest, DeferredSignalOutlivesItsScheduler) {
    std::weak_ptr<JSchedulerWakeup> watched;
    {
        const JSchedulerWakeup::DeferScope scope;
        auto wakeup = std::make_shared<JSchedulerWakeup>();
        watched = wakeup;
        wakeup->signal();
        // The deferral's own shared pointer keeps the wake-up alive until the scope ends, writes
        // and lets go.
        wakeup.reset();
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace sockets::jscheduler
