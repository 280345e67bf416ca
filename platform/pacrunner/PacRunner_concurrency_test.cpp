// The runner's waiter threads against the threads that own the runs: runs side by side from several
// threads, and a cancel racing the helper's natural end.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pacrunner/PacRunner.h"
#include "tests/support/PacHelperPath.h"

namespace platform::pacrunner {
namespace {

PacRunRequest quickRequest() {
    PacRunRequest request;
    request.helperPath = qdtest::pacHelperPath();
    request.script = "function FindProxyForURL(u, h) { return 'PROXY ' + h + ':8080'; }";
    request.url = "http://www.example.com/";
    request.host = "www.example.com";
    return request;
}

// 4 threads with 3 runs each must give 12 answers.
TEST(PacRunnerConcurrency, RunsSideBySideEachAnswerOnce) {
    constexpr int kThreads = 4;
    constexpr int kRunsPerThread = 3;
    std::atomic<int> answers{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRunsPerThread; ++i) {
                // Declared before run, so on an early return from a failed ASSERT the run, and
                // with it the waiter, is gone before the mutex and condition the callback uses.
                std::mutex mutex;
                std::condition_variable changed;
                int calls = 0;
                std::unique_ptr<PacRun> run;
                ASSERT_EQ(PacRun::start(
                              quickRequest(),
                              [&](PacRunResult result) {
                                  if (result.status != PacRunStatus::eCompleted ||
                                      result.output != "PROXY www.example.com:8080") {
                                      ++wrong;
                                  }
                                  const std::lock_guard<std::mutex> lock(mutex);
                                  ++calls;
                                  changed.notify_all();
                              },
                              run),
                          0);
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate covers a notify that came before the wait as well as spurious
                // wakeups.
                ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; }));
                lock.unlock();
                // Resetting joins the waiter, so calls can then be read without the lock, and a
                // second call would have shown up.
                run.reset();
                EXPECT_EQ(calls, 1);
                ++answers;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answers.load(), kThreads * kRunsPerThread);
    EXPECT_EQ(wrong.load(), 0);
}

// The helper's end and the cancel land in either order across ten runs.
TEST(PacRunnerConcurrency, ACancelRacingTheEndLeavesAtMostOneCallAndNoneAfterIt) {
    for (int i = 0; i < 10; ++i) {
        std::atomic<int> calls{0};
        std::unique_ptr<PacRun> run;
        ASSERT_EQ(PacRun::start(
                      quickRequest(), [&](PacRunResult) { ++calls; }, run),
                  0);
        // Sometimes before the helper answers, sometimes after.
        std::this_thread::yield();
        run->cancel();
        // cancel has joined the waiter, so this count must stay final through the reset.
        const int atCancel = calls.load();
        EXPECT_LE(atCancel, 1);
        run.reset();
        EXPECT_EQ(calls.load(), atCancel);
    }
}

}  // namespace
}  // namespace platform::pacrunner
