/*
 * Drives a recording binder against a scripted provider on a fake clock and checks the time
 * accounting and the withdrawals. The provider's call log shows when a request was withdrawn
 * ("cancel"), and answer() returning false shows that no request is listening any more. Covers
 * binding, time-out, retry, provider failure, cancel and destruction.
 */
#include "sockets/jinet/connect/JClientTransactionBinder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/testing/JRecordingBinder.h"
#include "sockets/jinet/connect/testing/JScriptedSpecProvider.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingBinder;

class JClientTransactionBinderTest : public ::testing::Test {
protected:
    void SetUp() override { binder->setSpecProvider(provider); }
    void runFor(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }

    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};
    const std::shared_ptr<testing::JScriptedSpecProvider> provider =
        std::make_shared<testing::JScriptedSpecProvider>();
    std::shared_ptr<JRecordingBinder> binder = std::make_shared<JRecordingBinder>();
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    const JAddressPtr address =
        std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{});
};

// Armed for 10000 ms and answered at 1500 ms, bindSpec gets 10000 minus 1500 = 8500.
TEST_F(JClientTransactionBinderTest, BindsTheSpecWithTheTimeLeft) {
    binder->start(&scheduler, 10000);
    runFor(1500);
    ASSERT_TRUE(provider->answer(spec));
    EXPECT_EQ(binder->events, std::vector<std::string>{"bind 8500"});
    EXPECT_EQ(binder->spec, spec);
    // Binding disarmed the acquisition's time-out.
    runFor(20000);
    EXPECT_EQ(binder->events.size(), 1u);
}

// The provider answers inside reacquireSpec; the trailing 1 in the call log is the resolve flag
// passed as true.
TEST_F(JClientTransactionBinderTest, AnAnswerInsideTheRequestBindsTheWholeTime) {
    provider->answerAtOnce(spec);
    binder->startFor(address, true, &scheduler, 10000);
    EXPECT_EQ(provider->calls(), std::vector<std::string>{"reacquire a.test 1"});
    EXPECT_EQ(binder->events, std::vector<std::string>{"bind 10000"});
}

// The time-out fires exactly at 10000 ms: nothing at 9999, then the failure one ms later, after
// the provider was told to cancel.
TEST_F(JClientTransactionBinderTest, ASilentProviderTimesOutAndIsToldToWithdraw) {
    binder->start(&scheduler, 10000);
    runFor(9999);
    EXPECT_TRUE(binder->events.empty());
    runFor(1);
    EXPECT_EQ(binder->events, std::vector<std::string>{"fail 2024 ConnSpec acqusition timeout"});
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    EXPECT_FALSE(provider->answer(spec));
}

// Answered at 3000 ms, the retry is armed with 7000; with no answer it times out 7000 ms later.
TEST_F(JClientTransactionBinderTest, ARetryGetsOnlyWhatIsLeft) {
    binder->start(&scheduler, 10000);
    runFor(3000);
    ASSERT_TRUE(provider->answer(spec));
    binder->retry(address, false);
    EXPECT_EQ(binder->getRemainingTime(), 7000u);
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"acquire", "reacquire a.test 0"}));
    runFor(6999);
    EXPECT_EQ(binder->events, std::vector<std::string>{"bind 7000"});
    runFor(1);
    EXPECT_EQ(binder->events.back(), "fail 2024 ConnSpec acqusition timeout");
}

// The provider's failure is passed on unchanged and the time-out is disarmed, so 20000 ms later
// there is still one event.
TEST_F(JClientTransactionBinderTest, AProviderFailureIsPassedOnAndDisarms) {
    binder->start(&scheduler, 10000);
    ASSERT_TRUE(provider->answerFailure(QDResult(4001, "no such host")));
    runFor(20000);
    EXPECT_EQ(binder->events, std::vector<std::string>{"fail 4001 no such host"});
}

// cancel withdraws the request but reports nothing, and the time-out never fires.
TEST_F(JClientTransactionBinderTest, CancelIsFollowedBySilence) {
    binder->start(&scheduler, 10000);
    runFor(1000);
    binder->cancel();
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    EXPECT_FALSE(provider->answer(spec));
    runFor(20000);
    EXPECT_TRUE(binder->events.empty());
}

// Destroyed on the scheduler's thread, the binder withdraws at once, and the cancelled listener is
// the one that asked.
TEST_F(JClientTransactionBinderTest, DestructionWhileAcquiringWithdrawsTheRequest) {
    binder->start(&scheduler, 10000);
    binder.reset();
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    EXPECT_EQ(provider->lastCancelled(), provider->lastRequester());
    EXPECT_FALSE(provider->answer(spec));
}

// Binding ended the request, so the destructor has nothing to withdraw.
TEST_F(JClientTransactionBinderTest, DestructionAfterBindingWithdrawsNothing) {
    provider->answerAtOnce(spec);
    binder->start(&scheduler, 10000);
    binder.reset();
    EXPECT_EQ(provider->calls(), std::vector<std::string>{"acquire"});
}

}  // namespace
}  // namespace sockets::jinet
