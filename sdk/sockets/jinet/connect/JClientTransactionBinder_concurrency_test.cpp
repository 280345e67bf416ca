#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "sockets/jinet/connect/testing/JRecordingBinder.h"
#include "sockets/jinet/connect/testing/JScriptedSpecProvider.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;
using testing::JRecordingBinder;

// Notes on which thread each withdrawal arrives and signals the test once `expected` have.
class WithdrawalCounter : public testing::JScriptedSpecProvider {
public:
    explicit WithdrawalCounter(int expected) : expected_(expected) {}

    void cancelAcquire(IScheduler* scheduler, IConnectionSpecListener* listener) override {
        JScriptedSpecProvider::cancelAcquire(scheduler, listener);
        withdrawn.push_back(listener);
        if (std::this_thread::get_id() != driverThread) {
            ++offThread;
        }
        if (++withdrawn_ == expected_) {
            allWithdrawn.set();
        }
    }

    std::thread::id driverThread;  // set on the driver before the first request
    std::atomic<int> offThread{0};
    std::vector<IConnectionSpecListener*> withdrawn;  // the driver's until allWithdrawn is set
    JTestSignal allWithdrawn;

private:
    const int expected_;
    std::atomic<int> withdrawn_{0};
};

class JClientTransactionBinderConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override { driver.start(); }
    void TearDown() override { driver.stop(); }

    JTestDriver driver{"binder"};
};

// Binders started on the driver and dropped by the test's thread while they wait for a connection spec: each
// request is withdrawn on the driver's thread, and an answer afterwards reaches nobody.
TEST_F(JClientTransactionBinderConcurrencyTest, ADestructionOffTheSchedulerThreadWithdrawsOnIt) {
    constexpr int kBinders = 50;
    const auto provider = std::make_shared<WithdrawalCounter>(kBinders);
    std::vector<std::shared_ptr<JRecordingBinder>> binders;
    for (int made = 0; made < kBinders; ++made) {
        binders.push_back(std::make_shared<JRecordingBinder>());
    }
    std::vector<IConnectionSpecListener*> requesters;
    driver.run([&](IScheduler* scheduler) {
        provider->driverThread = std::this_thread::get_id();
        for (const auto& binder : binders) {
            binder->setSpecProvider(provider);
            binder->start(scheduler, 60000);
            requesters.push_back(provider->lastRequester());
        }
    });

    binders.clear();
    ASSERT_TRUE(provider->allWithdrawn.wait());
    EXPECT_EQ(provider->offThread.load(), 0);
    std::sort(requesters.begin(), requesters.end());
    std::sort(provider->withdrawn.begin(), provider->withdrawn.end());
    EXPECT_EQ(provider->withdrawn, requesters);
    driver.run([&](IScheduler* /*scheduler*/) {
        EXPECT_FALSE(provider->answer(std::make_shared<JConnectionSpec>()));
    });
}

}  // namespace
}  // namespace sockets::jinet
