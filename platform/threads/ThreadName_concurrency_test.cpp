#include "platform/threads/ThreadName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// A name whose first 15 bytes are those the thread has already is given without a change; a different
// one still changes it, also back to the earlier name.
TEST(ThreadNameConcurrency, AnUnchangedNameKeepsItAndAnotherChangesIt) {
    std::vector<std::string> seen;
    std::thread other([&] {
        for (const char* name : {"QDDynamicPoolWorkerThread", "QDDynamicPoolWorkerThread(Task)(1)", "Other",
                                 "QDDynamicPoolWorkerThread"}) {
            EXPECT_EQ(setCurrentThreadSystemName(name), 0);
            seen.push_back(currentThreadSystemName());
        }
    });
    other.join();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"QDDynamicPoolWo", "QDDynamicPoolWo", "Other", "QDDynamicPoolWo"}));
}

}  // namespace
}  // namespace platform::threads
