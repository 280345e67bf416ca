/*
 * Stress tests for the logger under concurrent use, built on the QDLoggerTest fixture. One test
 * sends many threads into their first log call together, so the instance is made while others are
 * already logging. The other changes the target, formatter and process name in a loop while
 * workers log. It then checks that every numbered record still reached the listener.
 */
#include "qdrt/log/QDLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/log/testing/QDLoggerTesting.h"

namespace {

using QDLoggerConcurrency = QDLoggerTest;

TEST_F(QDLoggerConcurrency, FirstUseFromManyThreadsMakesOneLogger) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 10;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // Each thread counts itself in and spins until all have done so, so the first log calls
        // start together and race to create the instance.
        threads.emplace_back([&ready, thread] {
            ++ready;
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int record = 0; record < kRecords; ++record) {
                QDLogger::log(1, nullptr, nullptr, "thread %d record %d", thread, record);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 8 threads times 10 records gives 80; the count matches only when every record landed in the
    // one buffer.
    EXPECT_EQ(buffered().size(), static_cast<size_t>(kThreads * kRecords));
}

TEST_F(QDLoggerConcurrency, ComponentsChangeWhileThreadsLog) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 500;
    ASSERT_EQ(QDLogger::setListener(mListener, 0), QDError::eNoError);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread] {
            QDLogger::setThreadName("worker", true);
            for (int record = 0; record < kRecords; ++record) {
                QDLogger::log(2, "Fn", nullptr, "thread %d record %d", thread, record);
                if (record % 7 == 0) {
                    // Three identical records every seventh round give the collapser runs to fold;
                    // they are left out of the final count because collapsing may merge them.
                    QDLogger::log(2, "Fn", nullptr, "repeated");
                    QDLogger::log(2, "Fn", nullptr, "repeated");
                    QDLogger::log(2, "Fn", nullptr, "repeated");
                }
            }
            QDLogger::clearThreadName();
        });
    }
    // The configurer runs until the workers are done; round % 3 cycles the replay mode through 0,
    // 1 and 2, so buffering is also stopped part way through.
    std::thread configurer([&] {
        auto formatter = std::make_shared<PlainFormatter>();
        for (int round = 0; !stop.load(); ++round) {
            auto target = std::make_shared<Target>();
            QDLogger::setTarget(target, round % 3);
            QDLogger::setProcessName(round % 2 == 0 ? "even" : "odd");
            QDLogger::setFormatter(formatter);
            QDLogger::setStdoutEcho(false);
            QDLogger::removeFormatter(formatter);
            QDLogger::removeTarget(target);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    stop = true;
    configurer.join();

    int numbered = 0;
    for (const std::string& message : mListener->messages()) {
        // Only numbered records count: 4 threads times 500 gives 2000, all of which must reach the
        // listener, which stays attached throughout.
        if (message.rfind("thread ", 0) == 0) {
            ++numbered;
        }
    }
    EXPECT_EQ(numbered, kThreads * kRecords);
}

}  // namespace
