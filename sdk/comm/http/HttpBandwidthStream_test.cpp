/*
 * Tests HttpBandwidthStream through its factory, with a fake provider and a scheduler whose
 * triggered tasks run only when the test calls runTriggered. This lets each test check a grant's
 * effect before and after the scheduler would apply it. It covers registration order and fields,
 * refusals, stop, the grant arithmetic and a grant after stop.
 */
#include "comm/http/HttpBandwidthStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "comm/http/HttpBandwidthStreamFactory.h"
#include "comm/http/testing/FakeGrantProvider.h"
#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDEvent.h"
#include "sockets/jscheduler/JStreamThrottle.h"

namespace comm::http {
namespace {

using sockets::jscheduler::ISchedulerTaskPtr;
using sockets::jscheduler::JStreamThrottle;

// A scheduler whose triggered tasks run when the test says, each once per setting of its event.
class TriggerScheduler : public NotifyCapturingScheduler {
public:
    void addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) override {
        triggered.emplace_back(task, event);
    }
    void removeTask(const ISchedulerTaskPtr& task) override {
        for (auto it = triggered.begin(); it != triggered.end();) {
            // erase returns the next element, so every entry for task goes and none is skipped.
            it = it->first == task ? triggered.erase(it) : it + 1;
        }
    }
    // Runs, as the scheduler's triggered phase would, every task whose event is set; each leaves the
    // list when it runs.
    void runTriggered() {
        // The list is moved out first because a running task re-arms through addTriggeredTask,
        // which appends to triggered. Iterating triggered itself would meet the re-added task or
        // be invalidated. clear puts the moved-from vector into a known empty state.
        const auto waiting = std::move(triggered);
        triggered.clear();
        for (const auto& [task, event] : waiting) {
            // A task whose event is not set stays waiting, as on a real scheduler.
            if (event->test().getCode() == QDStatus::eYes) {
                task->executeTask(this);
            } else {
                triggered.emplace_back(task, event);
            }
        }
    }

    std::vector<std::pair<ISchedulerTaskPtr, std::shared_ptr<QDEvent>>> triggered;
};

// The quota a throttle was given, as it grants a transfer.
uint64_t quotaOf(const JStreamThrottle& throttle) {
    uint64_t granted = 0;
    (void)throttle.getAllowance(UINT64_MAX, &granted);
    return granted;
}

struct Rig {
    Rig() {
        IHttpBandwidthStreamPtr made;
        // The factory's values 7, 8 and 9 are common, receive and send in that order, so the
        // sending registration carries 9 and the receiving one 8. The temporary factory is gone
        // after this line, but the stream keeps its own copy of the provider.
        EXPECT_EQ(HttpBandwidthStreamFactory(provider, 7, 8, 9).createStream(&scheduler, made).getCode(),
                  QDError::eNoError);
        stream = made;
        stream->setSendThrottle(send);
        stream->setReceiveThrottle(receive);
    }
    TriggerScheduler scheduler;
    const std::shared_ptr<FakeGrantProvider> provider = std::make_shared<FakeGrantProvider>();
    const std::shared_ptr<JStreamThrottle> send = std::make_shared<JStreamThrottle>();
    const std::shared_ptr<JStreamThrottle> receive = std::make_shared<JStreamThrottle>();
    IHttpBandwidthStreamPtr stream;
};

TEST(HttpBandwidthStream, StartRegistersSendingThenReceivingWithTheFactorysValuesAndStopReleasesBoth) {
    Rig rig;
    ASSERT_EQ(rig.stream->start().getCode(), QDError::eNoError);
    EXPECT_TRUE(rig.stream->isStarted());
    EXPECT_EQ(rig.scheduler.triggered.size(), 2u);
    const std::vector<FakeGrantProvider::Registration> made = rig.provider->registrations();
    ASSERT_EQ(made.size(), 2u);
    struct Expected {
        uint32_t direction, directionParam;
    };
    // Sending is registered first and receiving second, and the fake's identifiers 1 and 2 follow
    // that order, as the release list {1, 2} expects.
    const Expected expected[] = {{0, 9}, {1, 8}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i].reserved, 0u);
        EXPECT_EQ(made[i].direction, expected[i].direction);
        EXPECT_EQ(made[i].commonParam, 7u);
        EXPECT_EQ(made[i].directionParam, expected[i].directionParam);
        EXPECT_EQ(made[i].firstLimit, 0x7FFFFFFFu);
        EXPECT_EQ(made[i].secondLimit, 0x7FFFFFFFu);
        EXPECT_EQ(made[i].firstFlag, 0u);
        EXPECT_EQ(made[i].secondFlag, 0u);
        EXPECT_NE(made[i].listener, nullptr);
    }
    // Each direction has its own listener, so a grant reaches only its own throttle.
    EXPECT_NE(made[0].listener, made[1].listener);

    rig.stream->stop();
    EXPECT_FALSE(rig.stream->isStarted());
    EXPECT_EQ(rig.provider->released(), (std::vector<uint32_t>{1, 2}));
    // stop took both tasks off the scheduler. The second stop finds both identifiers zero and
    // releases nothing more.
    EXPECT_TRUE(rig.scheduler.triggered.empty());
    rig.stream->stop();
    EXPECT_EQ(rig.provider->released().size(), 2u);
}

TEST(HttpBandwidthStream, ARefusedRegistrationLeavesTheStreamNotStartedAndReleasesOnlyWhatWasRegistered) {
    struct Case {
        const char* what;
        size_t refused;  // the registration refused: 0 sending, 1 receiving, 2 none
        bool started;
        std::vector<uint32_t> released;  // by stop
    };
    // With receiving refused, sending was already registered as 1 and only stop releases it. With
    // sending refused, nothing was registered, so stop releases nothing.
    const Case cases[] = {
        {"sending refused", 0, false, {}},
        {"receiving refused", 1, false, {1}},
        {"none refused", 2, true, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.provider->refuse(c.refused, QDError::eNotImplemented);
        const QDResult started = rig.stream->start();
        EXPECT_EQ(started.getCode(), c.started ? QDError::eNoError : QDError::eNotImplemented);
        EXPECT_EQ(rig.stream->isStarted(), c.started);
        rig.stream->stop();
        EXPECT_EQ(rig.provider->released(), c.released);
    }
}

TEST(HttpBandwidthStream, StopWithoutStartReleasesNothing) {
    Rig rig;
    rig.stream->stop();
    EXPECT_TRUE(rig.provider->released().empty());
    EXPECT_FALSE(rig.stream->isStarted());
}

// Grants come from the provider's thread; each direction's throttle takes the last one when the
// scheduler runs its task: 125 bytes a second a unit, at most the largest signed 32-bit value.
TEST(HttpBandwidthStream, EachGrantSetsItsDirectionsThrottleOnTheScheduler) {
    struct Case {
        const char* what;
        uint32_t grantId;  // 1 sending, 2 receiving
        std::vector<uint32_t> amounts;
        uint64_t sendQuota, receiveQuota;
    };
    // Quotas are amount × 125: 8 gives 1000, 16 gives 2000 and 17179869 gives 2147483625, just
    // under 0x7FFFFFFF. Any amount above 17179869 is clamped to 0x7FFFFFFF.
    const Case cases[] = {
        {"8 units", 1, {8}, 1000, 0},
        {"receiving", 2, {8}, 0, 1000},
        {"the last of two before the task runs", 1, {8, 16}, 2000, 0},
        {"the largest product that fits", 2, {17179869}, 0, 2147483625},
        {"2^31 saturates", 1, {0x80000000u}, 0x7FFFFFFF, 0},
        {"the largest amount saturates", 1, {0xFFFFFFFFu}, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ASSERT_EQ(rig.stream->start().getCode(), QDError::eNoError);
        rig.provider->push(c.grantId, c.amounts);
        // The quota stays 0 until the scheduler runs the task, because onGrant only stores the
        // rate and sets the event.
        EXPECT_EQ(quotaOf(*rig.send), 0u);
        rig.scheduler.runTriggered();
        EXPECT_EQ(quotaOf(*rig.send), c.sendQuota);
        EXPECT_EQ(quotaOf(*rig.receive), c.receiveQuota);
        // The task waits for the next grant again.
        rig.provider->push(c.grantId, {1});
        // A grant of 1 after the first run gives 125, which shows the run re-armed the task.
        rig.scheduler.runTriggered();
        EXPECT_EQ(quotaOf(c.grantId == 1 ? *rig.send : *rig.receive), 125u);
        rig.stream->stop();
    }
}

TEST(HttpBandwidthStream, AGrantAfterStopGoesNowhere) {
    Rig rig;
    ASSERT_EQ(rig.stream->start().getCode(), QDError::eNoError);
    // The copy keeps the listener alive after stop, as a provider that still held it would.
    const bandwidthapi::IGrantListenerPtr listener = rig.provider->registrations()[0].listener;
    rig.stream->stop();
    EXPECT_EQ(listener->onGrant(0, 8).getCode(), QDError::eNoError);
    rig.scheduler.runTriggered();
    // The grant still sets the event, but the disarmed task is no longer with the scheduler, so
    // the throttle stays at 0.
    EXPECT_EQ(quotaOf(*rig.send), 0u);
}

}  // namespace
}  // namespace comm::http
