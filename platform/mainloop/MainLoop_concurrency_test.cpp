/*
 * Exercises the main loops across threads. Four callers of performAndWait share a running
 * GlibMainLoop. A waiter on a ManualMainLoop must be released with false by end(). Four posters'
 * tasks must run on the main thread, each in its own thread's order. lock guards the shared list
 * of runs in the first test; the third test touches its lists only from tasks on the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mainloop/GlibMainLoop.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace platform::mainloop {
namespace {

TEST(MainLoopConcurrency, EachCallerIsReleasedOnlyAfterItsOwnTaskRan) {
    constexpr int kCallers = 4;
    GlibMainLoop loop({});
    std::mutex lock;
    std::vector<int> ran;  // callers, in the order their tasks ran
    std::vector<std::thread> callers;
    std::atomic<int> released{0};
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            const bool answered = loop.performAndWait([&, caller] {
                EXPECT_TRUE(loop.isMainThread());
                std::lock_guard<std::mutex> hold(lock);
                ran.push_back(caller);
                // The last task to run ends the loop, so run() returns only after every caller's
                // task has run.
                if (static_cast<int>(ran.size()) == kCallers) {
                    loop.end();
                }
            });
            EXPECT_TRUE(answered);
            std::lock_guard<std::mutex> hold(lock);
            // Once released, this caller's own task is in ran exactly once.
            EXPECT_EQ(std::count(ran.begin(), ran.end(), caller), 1);
            ++released;
        });
    }
    loop.run();
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(released.load(), kCallers);
    EXPECT_EQ(ran.size(), static_cast<size_t>(kCallers));
}

TEST(MainLoopConcurrency, AWaitingCallerIsReleasedWithFalseWhenTheLoopEnds) {
    ManualMainLoop loop;
    std::atomic<bool> taskRan{false};
    // Whether the task is queued before end() (then dropped while waiting) or after it (then
    // refused), performAndWait answers false.
    std::thread caller([&] { EXPECT_FALSE(loop.performAndWait([&] { taskRan = true; })); });
    loop.end();
    caller.join();
    // A turn after the end must not run the dropped task.
    loop.runPending();
    EXPECT_FALSE(taskRan.load());
}

TEST(MainLoopConcurrency, WorkPostedFromOtherThreadsRunsOnTheMainThreadInEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kPosts = 50;
    ManualMainLoop loop;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                EXPECT_TRUE(loop.post([&, t, i] {
                    EXPECT_TRUE(loop.isMainThread());
                    seen[t].push_back(i);
                }));
            }
        });
    }
    size_t total = 0;
    // Posts arrive across several turns; runWhenPosted blocks until more work is queued, so the
    // loop ends once all 200 tasks have run.
    while (total < kThreads * kPosts) {
        loop.runWhenPosted();
        total = 0;
        for (const auto& list : seen) {
            total += list.size();
        }
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    for (const auto& list : seen) {
        for (int i = 0; i < kPosts; ++i) {
            // Each thread's indices 0 to 49 ran in the order that thread posted them.
            EXPECT_EQ(list[i], i);
        }
    }
}

}  // namespace
}  // namespace platform::mainloop
