/*
 * Drives a director of three scripted stages with a fake clock, and checks through one shared
 * event log what starts, what is cancelled and what the listener hears. Stages never end a step on
 * their own; each case calls their notify methods directly. pass moves the clock and runs the
 * scheduler once so a due time-out fires. The Outcomes table reuses one fixture: each case starts
 * a fresh run and ends with cancel, which does nothing once the run has ended.
 */
#include "sockets/jscheduler/JStageDirector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JStageInterceptorBase.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JTimeoutHelperTestPeer.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using EventLog = std::vector<std::string>;

// A stage that only records being started and cancelled; the test ends its step.
class ScriptedStage : public JStageBase {
public:
    ScriptedStage(std::string name, EventLog& log) : name_(std::move(name)), log_(log) {}

    // Start does not report back, so the run waits until the test calls a notify method.
    void start(IScheduler* /*scheduler*/) override { log_.push_back(name_ + " start"); }
    void cancel() override { log_.push_back(name_ + " cancel"); }

private:
    std::string name_;
    EventLog& log_;
};

class RecordingStageListener : public IStageDirectorListener {
public:
    explicit RecordingStageListener(EventLog& log) : log_(log) {}

    void onStagesCompleted() override { log_.push_back("completed"); }
    void onStagesFailed(QDResult result) override {
        // Code and text are both logged so a case can tell which of two failures got through.
        log_.push_back("failed " + std::to_string(result.getCode()) + " " + result.getText());
    }
    void onStagesCancelled() override { log_.push_back("cancelled"); }
    void onStagesAborted() override { log_.push_back("aborted"); }

private:
    EventLog& log_;
};

constexpr uint32_t kStageOverallTimeoutMs = 1000;

// Public, so that the cases of a table can act on it.
class JStageDirectorTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(capture.attach());
        // The director's time-out follows the fake clock, so remaining time and expiry change only
        // when the test advances it.
        JTimeoutHelperTestPeer::setClock(*director, clock);
        director->setListener(listener);
        for (const std::shared_ptr<ScriptedStage>& stage : {a, b, c}) {
            director->addStage(stage);
        }
    }
    void TearDown() override { capture.detach(); }

    // Advances the fake clock, then runs the scheduler once so a time-out that is due by then
    // fires.
    void pass(uint64_t advanceMs) {
        clock->advance(advanceMs);
        scheduler.runOnce(0);
    }

    QDLogCapture capture;
    // Declared before the listener and the stages that hold references to it, so it is destroyed
    // after them.
    EventLog log;
    std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    JScheduler scheduler{clock};
    // Declared after scheduler, so it is destroyed first and disarms its time-out while the
    // scheduler still exists.
    std::shared_ptr<JStageDirector> director = std::make_shared<JStageDirector>();
    std::shared_ptr<RecordingStageListener> listener = std::make_shared<RecordingStageListener>(log);
    std::shared_ptr<ScriptedStage> a = std::make_shared<ScriptedStage>("a", log);
    std::shared_ptr<ScriptedStage> b = std::make_shared<ScriptedStage>("b", log);
    std::shared_ptr<ScriptedStage> c = std::make_shared<ScriptedStage>("c", log);
};

TEST_F(JStageDirectorTest, Outcomes) {
    struct Case {
        const char* name;
        std::function<void(JStageDirectorTest&)> act;
        EventLog expected;
    };
    const Case cases[] = {
        {"every stage completes",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             t.b->notifyCompleted();
             t.c->notifyCompleted();
         },
         {"a start", "b start", "c start", "completed"}},
        {"the second stage fails; later notifications are ignored",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             t.b->notifyFailed(QDResult(4002, "no route to proxy"));
             // c was never started, yet its completion reaches the director; it is dropped because
             // no stage runs any more.
             t.c->notifyCompleted();
             t.b->notifyFailed(QDResult(4002, "again"));
         },
         {"a start", "b start", "failed 4002 no route to proxy"}},
        {"the second stage gives up; the time-out later finds nothing",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             t.b->notifyCancelled();
             // The abort disarmed the time-out, so the full 1000 ms passing adds nothing.
             t.pass(kStageOverallTimeoutMs);
         },
         {"a start", "b start", "b cancel", "aborted"}},
        {"the owner cancels during the second stage",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             t.director->cancel();
             // The second cancel finds no running stage and adds no entry.
             t.director->cancel();
             t.pass(kStageOverallTimeoutMs);
         },
         {"a start", "b start", "b cancel", "cancelled"}},
        {"the overall time-out expires during the second stage",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             // At 999 ms nothing fires; the extra 1 ms reaches the 1000 ms deadline and aborts b.
             t.pass(kStageOverallTimeoutMs - 1);
             t.pass(1);
         },
         {"a start", "b start", "b cancel", "aborted"}},
        {"a late completion after the last stage is ignored",
         [](JStageDirectorTest& t) {
             t.a->notifyCompleted();
             t.b->notifyCompleted();
             t.c->notifyCompleted();
             // Both late reports from c come after the run completed; neither is logged, and c is
             // not cancelled.
             t.c->notifyCompleted();
             t.c->notifyCancelled();
             t.pass(kStageOverallTimeoutMs);
         },
         {"a start", "b start", "c start", "completed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JStageDirectorTest& t = *this;
        t.log.clear();
        // Each case restarts the same director with the same three stages from index 0.
        t.director->start(&t.scheduler, kStageOverallTimeoutMs);
        c.act(t);
        EXPECT_EQ(t.log, c.expected);
        // After a run that has already ended this adds nothing, so the next case's log starts
        // empty.
        t.director->cancel();  // a case that leaves a stage running ends here
    }
}

TEST_F(JStageDirectorTest, NoStagesCompletesAtOnce) {
    director->clearStages();

    director->start(&scheduler, kStageOverallTimeoutMs);
    // The time-out was disarmed inside start, so passing the deadline adds no "aborted".
    pass(kStageOverallTimeoutMs);

    EXPECT_THAT(log, ElementsAre("completed"));
}

TEST_F(JStageDirectorTest, StaleTimeoutOfAnAbortedRunDoesNotAbortTheNextRun) {
    director->start(&scheduler, kStageOverallTimeoutMs);
    // a gives up, which aborts the run and disarms its 1000 ms time-out.
    a->notifyCancelled();
    log.clear();

    // The clock reaches 500 ms. The next run's 10000 ms limit is still far off when the later pass
    // brings the clock to 1500 ms, past the first run's deadline, so only a stale time-out could
    // abort it.
    pass(kStageOverallTimeoutMs / 2);
    director->start(&scheduler, 10 * kStageOverallTimeoutMs);
    pass(kStageOverallTimeoutMs);

    EXPECT_THAT(log, ElementsAre("a start"));
}

TEST_F(JStageDirectorTest, StagesSeeProgressAndRemainingTime) {
    uint32_t index = 99;
    uint32_t count = 99;
    director->start(&scheduler, kStageOverallTimeoutMs);
    a->notifyCompleted();
    // The scheduler is not run; remaining time comes from the clock, 1000 - 300 = 700 ms.
    clock->advance(300);

    // b asks through its host and gets index 1 of 3.
    b->getStageProgress(index, count);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(b->getRemainingTime(), kStageOverallTimeoutMs - 300);

    b->notifyCompleted();
    c->notifyCompleted();
    c->getStageProgress(index, count);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(count, 3u);
}

TEST_F(JStageDirectorTest, CancelOfAnIdleDirectorCallsNobody) {
    director->cancel();

    EXPECT_THAT(log, IsEmpty());
}

TEST_F(JStageDirectorTest, RunEndsQuietlyWithoutItsListener) {
    // The director holds the listener weakly, so this leaves it none, and the failure is reported
    // to nobody.
    listener.reset();
    director->start(&scheduler, kStageOverallTimeoutMs);
    a->notifyCompleted();
    b->notifyFailed(QDResult(2001, "failed"));

    EXPECT_THAT(log, ElementsAre("a start", "b start"));
}

TEST_F(JStageDirectorTest, DestroyedDirectorLeavesItsRunningStageAlone) {
    const std::weak_ptr<JStageDirector> gone = director;
    director->start(&scheduler, kStageOverallTimeoutMs);

    // Releasing the only owner destroys the director and disarms its time-out, but a is not
    // cancelled.
    director.reset();
    pass(kStageOverallTimeoutMs);
    // a's host pointer has expired, so this completion goes nowhere, and its remaining time reads
    // 0.
    a->notifyCompleted();

    EXPECT_TRUE(gone.expired());
    EXPECT_THAT(log, ElementsAre("a start"));
    EXPECT_EQ(a->getRemainingTime(), 0u);
}

TEST(JStageDirectorOwnershipTest, AddingAStageToAnUnsharedDirectorIsAFailedRequirement) {
    QDLogCapture capture;
    ASSERT_TRUE(capture.attach());
    EventLog log;
    // A plain object with no shared pointer owning it, so addStage throws.
    JStageDirector director;

    EXPECT_THROW(director.addStage(std::make_shared<ScriptedStage>("a", log)), QDRequireException);
}

// Turns a failure of the wrapped stage into completion.
class ForgivingInterceptor : public JStageInterceptorBase {
public:
    explicit ForgivingInterceptor(EventLog& log) : log_(log) {}

    void onStageStarted() override { notifyStarted(); }
    void onStageCompleted() override { notifyCompleted(); }
    // Logs the code, then reports completion to its own host in place of the failure.
    void onStageFailed(QDResult result) override {
        log_.push_back("forgiven " + std::to_string(result.getCode()));
        notifyCompleted();
    }
    void onStageCancelled() override { notifyCancelled(); }

private:
    EventLog& log_;
};

TEST_F(JStageDirectorTest, InterceptorHostsItsStageAndReportsInItsPlace) {
    const auto interceptor = std::make_shared<ForgivingInterceptor>(log);
    // The interceptor, not the director, hosts a; only the interceptor and b are added.
    interceptor->setInterceptedStage(a);
    director->clearStages();
    director->addStage(interceptor);
    director->addStage(b);
    uint32_t index = 99;
    uint32_t count = 99;

    director->start(&scheduler, kStageOverallTimeoutMs);
    clock->advance(100);
    // a's queries reach the director through the interceptor: index 0 of 2, and 1000 - 100 = 900
    // ms left.
    a->getStageProgress(index, count);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(a->getRemainingTime(), kStageOverallTimeoutMs - 100);
    // The interceptor turns this failure into completion, so the director starts b.
    a->notifyFailed(QDResult(4005, "refused"));
    b->notifyCompleted();

    EXPECT_THAT(log, ElementsAre("a start", "forgiven 4005", "b start", "completed"));

    // A second run starts a again through the interceptor, and the expected log shows the owner's
    // cancel reaching a.
    director->start(&scheduler, kStageOverallTimeoutMs);
    director->cancel();
    EXPECT_THAT(log, ElementsAre("a start", "forgiven 4005", "b start", "completed", "a start", "a cancel",
                                 "cancelled"));
}

}  // namespace
}  // namespace sockets::jscheduler
