#include "platform/threads/ThreadName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace platform::threads {
namespace {

TEST(ThreadNameConcurrency, NamesOnlyTheCallingThread) {
    const std::string before = currentThreadSystemName();
    std::string seen;
    std::thread other([&] {
        EXPECT_EQ(setCurrentThreadSystemName("QDDynamicPoolWorkerThread"), 0);
        seen = currentThreadSystemName();
    });
    other.join();
    EXPECT_EQ(seen, "QDDynamicPoolWo");
    EXPECT_EQ(currentThreadSystemName(), before);
}

}  // namespace
}  // namespace platform::threads
