/*
 * From a second thread, checks that its kernel id is nonzero, differs from the main thread's, and
 * matches what threadIdOf gives for its own handle.
 */
#include "platform/threads/ThreadId.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::threads {
namespace {

TEST(ThreadIdConcurrency, EachThreadHasItsOwnId) {
    uint64_t otherId = 0;
    uint64_t otherByOwnHandle = 0;
    std::thread other([&] {
        otherId = currentThreadId();
        otherByOwnHandle = threadIdOf(pthread_self());
    });
    other.join();
    EXPECT_NE(otherId, 0u);
    EXPECT_NE(otherId, currentThreadId());
    EXPECT_EQ(otherByOwnHandle, otherId);
}

}  // namespace
}  // namespace platform::threads
