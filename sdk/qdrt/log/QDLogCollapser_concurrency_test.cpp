#include "qdrt/log/QDLogCollapser.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCollapserTesting.h"

namespace {

using QDLogCollapserConcurrency = QDLogCollapserTest;

TEST_F(QDLogCollapserConcurrency, ThreadsNeverCollapseIntoEachOther) {
    // Both threads carry the same log name, so only the thread itself tells their records apart. Each
    // ends without clearing its name: its pending record is freed with the thread.
    for (int thread = 0; thread < 2; ++thread) {
        std::thread([this] {
            QDLogger::setThreadName("worker", false);
            logTimes(1, "same");
        }).join();
    }
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{"2 <worker> same", "2 <worker> same"}));
}

}  // namespace
