// The ping submitter's interceptor between a stage and the stage director: the time from the
// stage's start to its completion on the clock, and the other outcomes passed on untouched.
#include "sockets/jinet/connect/JPingStageSubmitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jinet {
namespace {

using testing::JPlanRunner;

// A stage that starts, lets the clock run on by its duration, and ends as told.
class TimedStage : public jscheduler::JStageBase {
public:
    // How the stage ends once its duration has passed.
    enum class End { kComplete, kFail, kGiveUp };

    TimedStage(std::shared_ptr<jscheduler::JFakeSchedulerClock> clock, uint64_t durationMs, End end)
        : clock_(std::move(clock)), durationMs_(durationMs), end_(end) {}

    // Advancing the fake clock between the started notice and the end makes the interceptor
    // measure exactly durationMs.
    void start(jscheduler::IScheduler* /*scheduler*/) override {
        notifyStarted();
        clock_->advance(durationMs_);
        switch (end_) {
            case End::kComplete:
                notifyCompleted();
                break;
            case End::kFail:
                // The plan must report this failure unchanged; the test expects code 4002 and this
                // text.
                notifyFailed(QDResult(QDNetworkError::eConnectError, "ping refused"));
                break;
            case End::kGiveUp:
                notifyCancelled();
                break;
        }
    }
    void cancel() override {}

private:
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_;
    const uint64_t durationMs_;
    const End end_;
};

// Records every timing event in order as a pair of kind and value.
class Timings : public ITimingEventListener {
public:
    void handleTimingEvent(uint32_t kind, uint32_t value) override { events.emplace_back(kind, value); }

    std::vector<std::pair<uint32_t, uint32_t>> events;
};

class JPingStageSubmitterTest : public ::testing::Test {
protected:
    // Runs the stages, each through the ping submitter, on one director.
    void run(const std::vector<std::shared_ptr<TimedStage>>& stages) {
        // One submitter serves all stages, so every interceptor shares the same director, listener
        // and fake clock.
        JPingStageSubmitter submitter(runner_->director().shared_from_this(), &timings_, clock_);
        for (const auto& stage : stages) {
            submitter.submitStage(stage, "JEDI PING");
        }
        runner_->start(scheduler_);
        ASSERT_TRUE(runner_->runUntilEnded(scheduler_));
    }

    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    // The scheduler runs on the same fake clock that the stages advance.
    jscheduler::JScheduler scheduler_{clock_};
    std::shared_ptr<JPlanRunner> runner_ = JPlanRunner::make();
    Timings timings_;
};

TEST_F(JPingStageSubmitterTest, EachCompletedPingIsTimedFromItsStartBeforeTheNextStarts) {
    run({std::make_shared<TimedStage>(clock_, 12, TimedStage::End::kComplete),
         std::make_shared<TimedStage>(clock_, 0, TimedStage::End::kComplete),
         std::make_shared<TimedStage>(clock_, 250, TimedStage::End::kComplete)});
    EXPECT_EQ(runner_->outcome(), JPlanRunner::eCompleted);
    // Each event has kind 1 and is measured from its own stage's start, not the plan's; a
    // zero-length stage still reports 0.
    EXPECT_EQ(timings_.events, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 12}, {1, 0}, {1, 250}}));
}

TEST_F(JPingStageSubmitterTest, AFailedPingFailsThePlanUnchangedAndUntimed) {
    run({std::make_shared<TimedStage>(clock_, 5, TimedStage::End::kComplete),
         std::make_shared<TimedStage>(clock_, 7, TimedStage::End::kFail)});
    EXPECT_EQ(runner_->outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(runner_->failure().getCode(), 4002u);
    EXPECT_EQ(runner_->failureMessage(), "ping refused");
    // Only the completed first stage is timed; the failing stage's 7 ms never reach the listener.
    EXPECT_EQ(timings_.events, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}}));
}

TEST_F(JPingStageSubmitterTest, APingThatGivesUpAbortsThePlanUntimed) {
    run({std::make_shared<TimedStage>(clock_, 3, TimedStage::End::kGiveUp)});
    // Giving up aborts the plan, and no time is reported for it.
    EXPECT_EQ(runner_->outcome(), JPlanRunner::eAborted);
    EXPECT_TRUE(timings_.events.empty());
}

}  // namespace
}  // namespace sockets::jinet
