/*
 * Drives QDClearEntry from several threads and several processes at once: threads that share one
 * entry, forked processes that write behind into one domain, and writers that queue values while
 * another thread calls writeQueued in a loop. Each test then counts the keys of the SDK domain
 * through the fixture's stored helper, so a write that got lost shows up as a smaller table.
 */
#include "qdrt/registry/QDClearEntry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/PrefStoreTesting.h"
#include "qdrt/registry/testing/QDClearEntryTesting.h"

namespace {

using QDClearEntryConcurrency = QDClearEntryTest;

// Thread t names its values t * kWrites + i, so the 40 names never collide and the domain must end
// with exactly 40 keys; type 3 is what getValueType reports for any number.
TEST_F(QDClearEntryConcurrency, ThreadsSharingAnEntryLoseNoWrite) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 10;
    QDClearEntry entry("software/vantor/SDK/Shared", 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&entry, t] {
            for (int i = 0; i < kWrites; ++i) {
                const QDString name(static_cast<int32_t>(t * kWrites + i), 10u);
                EXPECT_EQ(entry.setUInt32(name, static_cast<uint32_t>(i)).getCode(), 2000u);
                uint32_t type = 0;
                EXPECT_EQ(entry.getValueType(name, &type).getCode(), 2000u);
                EXPECT_EQ(type, 3u);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(stored("com.harlow.SDK").size(), static_cast<size_t>(kThreads * kWrites));
}

// Queues kValues values named prefix0, prefix1, ... behind and writes them; answers the failures.
int writeBehind(const std::string& prefix) {
    constexpr int kValues = 20;
    QDClearEntry entry("software/vantor/SDK/Behind", 1);
    int failures = 0;
    entry.setWriteBehind([&failures](const QDResult& /*failure*/) { ++failures; });
    for (int i = 0; i < kValues; ++i) {
        failures +=
            entry.setUInt32((prefix + std::to_string(i)).c_str(), static_cast<uint32_t>(i))._isQDResultError()
                ? 1
                : 0;
        if (i % 5 == 4) {
            QDClearEntry::writeQueued();
        }
    }
    return failures;
}

// The two children and the parent each write 20 differently prefixed values to one file; 60 keys
// show that no change overwrote another process's, which relies on writeQueued re-reading the file
// before each change.
TEST_F(QDClearEntryConcurrency, ProcessesWritingBehindLoseNoValue) {
    const pid_t first = platform::testing::startChild([] { return writeBehind("first"); });
    const pid_t second = platform::testing::startChild([] { return writeBehind("second"); });
    EXPECT_EQ(writeBehind("parent"), 0);
    for (const pid_t child : {first, second}) {
        const int status = platform::testing::waitFor(child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(stored("com.harlow.SDK").size(), 60u);
}

// The final writeQueued after the join catches values queued after the writer thread's last pass,
// so 60 keys show that nothing queued during a running write was dropped.
TEST_F(QDClearEntryConcurrency, ValuesQueuedWhileAWriterRunsAreAllWritten) {
    std::atomic<bool> done{false};
    std::thread writer([&done] {
        while (!done) {
            QDClearEntry::writeQueued();
        }
    });
    std::vector<std::thread> threads;
    for (const char* prefix : {"a", "b", "c"}) {
        threads.emplace_back([prefix] { EXPECT_EQ(writeBehind(prefix), 0); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    writer.join();
    QDClearEntry::writeQueued();
    EXPECT_EQ(stored("com.harlow.SDK").size(), 60u);
}

}  // namespace
