/*
 * Unit tests of ManualMainLoop's order of work, its refusals after the end and its timer rules on
 * the fake clock. They close with one run of GlibMainLoop that carries a posted task and a real
 * timer through to the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/mainloop/GlibMainLoop.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace platform::mainloop {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ManualMainLoopTest, PerformAndWaitOnTheMainThreadRunsAtOnce) {
    ManualMainLoop loop;
    ASSERT_TRUE(loop.isMainThread());
    int runs = 0;
    EXPECT_TRUE(loop.performAndWait([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    // The task ran inline and was not also queued for a later turn.
    loop.runPending();
    EXPECT_EQ(runs, 1);
}

TEST(ManualMainLoopTest, PostedWorkRunsInOrderOnTheNextTurn) {
    ManualMainLoop loop;
    std::string order;
    ASSERT_TRUE(loop.post([&] {
        order += 'a';
        // Posted while running: waits for the next turn.
        EXPECT_TRUE(loop.post([&] { order += 'c'; }));
    }));
    ASSERT_TRUE(loop.post([&] { order += 'b'; }));
    EXPECT_EQ(order, "");
    loop.runPending();
    EXPECT_EQ(order, "ab");
    loop.runPending();
    EXPECT_EQ(order, "abc");
}

TEST(ManualMainLoopTest, AfterTheEndEveryCallIsRefusedWithALogLine) {
    std::vector<std::string> lines;
    ManualMainLoop loop([&](const std::string& line) { lines.push_back(line); });
    int runs = 0;
    ASSERT_TRUE(loop.post([&] { ++runs; }));
    loop.end();
    // The count in the line is the one posted call that had not run.
    EXPECT_EQ(lines, std::vector<std::string>{"Main loop ended with 1 calls not run; they were dropped"});
    lines.clear();

    EXPECT_FALSE(loop.performAndWait([&] { ++runs; }));
    EXPECT_FALSE(loop.post([&] { ++runs; }));
    // Refused with id 0, and moving the fake clock on afterwards runs nothing.
    EXPECT_EQ(loop.startTimer(milliseconds(1), milliseconds(0), false, [&] { ++runs; }), 0u);
    loop.advance(milliseconds(5));
    EXPECT_EQ(runs, 0);
    // One line each from performAndWait and post; the refused startTimer logs nothing.
    EXPECT_EQ(lines,
              std::vector<std::string>(2, "Main loop has ended: a call for the main thread was dropped"));
}

TEST(ManualMainLoopTest, TimersRunWhenDueAndWakeByTheirTolerance) {
    ManualMainLoop loop;
    std::vector<std::pair<char, uint64_t>> runs;  // the timer and the fake time it ran at
    const TimerId once = loop.startTimer(milliseconds(100), milliseconds(10), false,
                                         [&] { runs.emplace_back('o', loop.now()); });
    const TimerId every = loop.startTimer(milliseconds(60), milliseconds(30), true,
                                          [&] { runs.emplace_back('r', loop.now()); });
    ASSERT_NE(once, 0u);
    ASSERT_NE(every, once);
    // The repeating timer's latest moment, 60 + 30 ms, comes before the one-shot's 100 + 10 ms.
    EXPECT_EQ(loop.deadline(), std::optional<uint64_t>(90000));

    loop.advance(milliseconds(59));
    EXPECT_TRUE(runs.empty());
    // At 60 ms the repeating timer runs and moves on to 120 ms.
    loop.advance(milliseconds(1));
    // At 100 ms the one-shot runs and is removed.
    loop.advance(milliseconds(40));
    // 100 ms: both are due; 120 ms is the repeating timer's next due time.
    loop.advance(milliseconds(20));
    // Busy until 300 ms: the runs missed meanwhile are skipped, the next is due at 360 ms.
    loop.advance(milliseconds(180));
    loop.cancelTimer(every);
    // Nothing runs by 400 ms, not even at 360 ms, since the repeating timer was cancelled.
    loop.advance(milliseconds(100));
    const std::vector<std::pair<char, uint64_t>> expected = {
        {'r', 60000}, {'o', 100000}, {'r', 120000}, {'r', 300000}};
    EXPECT_EQ(runs, expected);
    // No timer is left: the one-shot was removed after its run and the other was cancelled.
    EXPECT_EQ(loop.deadline(), std::nullopt);
}

TEST(ManualMainLoopTest, ATimerMayCancelAnotherThatIsDueAsWell) {
    ManualMainLoop loop;
    int secondRuns = 0;
    TimerId second = 0;
    // Both timers fall due at 5 ms. The first has the lower id and runs first, cancelling the
    // second before its turn.
    loop.startTimer(milliseconds(5), microseconds(0), false, [&] { loop.cancelTimer(second); });
    second = loop.startTimer(milliseconds(5), microseconds(0), false, [&] { ++secondRuns; });
    loop.advance(milliseconds(5));
    EXPECT_EQ(secondRuns, 0);
}

TEST(GlibMainLoopTest, RunsPostedWorkAndTimersUntilEnded) {
    std::vector<std::string> lines;
    GlibMainLoop loop([&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(loop.isMainThread());
    std::string order;
    uint64_t started = 0;
    uint64_t fired = 0;
    // The posted task starts the timer that ends the loop, so both run whatever the threads' timing.
    std::thread poster([&] {
        EXPECT_TRUE(loop.performAndWait([&] {
            order += 'p';
            started = platform::clock::uptimeMicroseconds();
            loop.startTimer(milliseconds(20), milliseconds(5), false, [&] {
                order += 't';
                fired = platform::clock::uptimeMicroseconds();
                loop.end();
            });
        }));
    });
    loop.run();
    poster.join();
    EXPECT_EQ(order, "pt");
    // At least the 20 ms delay passed on the uptime clock between starting the timer and its run.
    EXPECT_GE(fired - started, 20000u);
    // No log lines, because nothing was dropped.
    EXPECT_TRUE(lines.empty());
    // Once run() returns the loop has ended, so post is refused.
    EXPECT_FALSE(loop.post([] {}));
}

}  // namespace
}  // namespace platform::mainloop
