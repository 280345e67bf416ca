/*
 * Checks that concurrent changes to one domain lose nothing, first from threads of one process and
 * then from several processes. Each writer thread sets keys that no other thread uses, so a change
 * lost to a race between transactions shows up as a missing key. Each test ends by reading the
 * whole table back and checking its size and every key and value.
 */
#include "platform/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/testing/PrefStoreTesting.h"

namespace platform::prefs {
namespace {

using testing::setValue;
using testing::startChild;
using testing::waitFor;

constexpr int kWritesPerThread = 20;

// Writes kWritesPerThread values with keys of its own from each of threadCount threads; answers the
// number of failed writes.
int writeFromThreads(const PrefStore& store, const std::string& prefix, int threadCount) {
    // One count per thread, so no thread writes to another's slot and the counts need no lock.
    std::vector<int> failures(static_cast<size_t>(threadCount), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The captures by reference stay valid because every thread is joined before this function
        // returns.
        threads.emplace_back([&store, &prefix, &failures, t] {
            for (int i = 0; i < kWritesPerThread; ++i) {
                const std::string key = prefix + std::to_string(t) + "/" + std::to_string(i);
                if (setValue(store, key, PrefValue::number(i)) != 0) {
                    ++failures[static_cast<size_t>(t)];
                }
            }
        });
    }
    // The threads are joined before any count is read, so each count is final.
    int total = 0;
    for (int t = 0; t < threadCount; ++t) {
        threads[static_cast<size_t>(t)].join();
        total += failures[static_cast<size_t>(t)];
    }
    return total;
}

void expectAllWritten(const PrefTable& values, const std::string& prefix, int threadCount) {
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < kWritesPerThread; ++i) {
            const std::string key = prefix + std::to_string(t) + "/" + std::to_string(i);
            const auto found = values.find(key);
            ASSERT_NE(found, values.end()) << key;
            EXPECT_EQ(found->second, PrefValue::number(i)) << key;
        }
    }
}

using PrefStoreConcurrency = testing::PrefStoreTest;

TEST_F(PrefStoreConcurrency, ThreadsWritingDifferentNamesLoseNothing) {
    constexpr int kThreads = 8;
    // Eight threads of 20 writes each must leave 160 distinct keys.
    EXPECT_EQ(writeFromThreads(store_, "thread", kThreads), 0);
    const PrefTable values = read();
    EXPECT_EQ(values.size(), static_cast<size_t>(kThreads * kWritesPerThread));
    expectAllWritten(values, "thread", kThreads);
}

TEST_F(PrefStoreConcurrency, ProcessesWritingDifferentNamesLoseNothing) {
    constexpr int kThreads = 3;
    // The test treats what each lambda answers as that child's exit status, so a child with a
    // failed write exits with a nonzero status.
    const pid_t first = startChild([&] { return writeFromThreads(store_, "first", kThreads); });
    const pid_t second = startChild([&] { return writeFromThreads(store_, "second", kThreads); });
    EXPECT_EQ(writeFromThreads(store_, "parent", kThreads), 0);
    for (const pid_t child : {first, second}) {
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const PrefTable values = read();
    // Three writers of 3 threads and 20 writes each leave 180 keys.
    EXPECT_EQ(values.size(), static_cast<size_t>(3 * kThreads * kWritesPerThread));
    for (const char* prefix : {"first", "second", "parent"}) {
        expectAllWritten(values, prefix, kThreads);
    }
}

}  // namespace
}  // namespace platform::prefs
