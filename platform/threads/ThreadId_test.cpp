/*
 * Checks that currentThreadId equals the raw gettid system call, and that the caller's own handle
 * maps to that same id.
 */
#include "platform/threads/ThreadId.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::threads {
namespace {

TEST(ThreadId, CurrentThreadIdIsTheKernelId) {
    EXPECT_EQ(currentThreadId(), static_cast<uint64_t>(syscall(SYS_gettid)));
    EXPECT_EQ(threadIdOf(pthread_self()), currentThreadId());
}

}  // namespace
}  // namespace platform::threads
