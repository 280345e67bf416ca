#include "qdrt/registry/QDClearEntry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qdrt/registry/testing/QDClearEntryTesting.h"

namespace {

using QDClearEntryConcurrency = QDClearEntryTest;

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

}  // namespace
