#include "sockets/jinet/auth/JCredentialsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JRecordingCredentialsListener.h"
#include "sockets/jinet/auth/testing/JScriptedCredentialsUI.h"
#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JSchedulerDriver;
using jscheduler::runOnDriver;
using testing::JRecordingCredentialsListener;
using testing::JScriptedCredentialsUI;
using Outcomes = std::vector<std::string>;

constexpr uint32_t kPollMs = 20;
constexpr uint32_t kLongTimeoutMs = 600000;

const JCredentialsKey kCorp("Basic", "corp");
const JCredentialsKey kProxy80("Basic", "proxy : 80");
const JCredentialsKey kProxy81("Basic", "proxy : 81");

// Requesters on a driver thread of their own, the prompt on the store's pool, the test steering
// from its thread.
class JCredentialsStoreConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(driver_->start().getCode(), 2000u);
        store_->setCredentialsUI(ui_);
    }
    void TearDown() override {
        // The store goes first, so that no request of it outlives the driver's scheduler.
        store_.reset();
        ASSERT_EQ(driver_->requestStop().getCode(), 2000u);
        driver_->join();
    }

    // A request made on the driver's thread; its outcomes arrive there.
    std::shared_ptr<JRecordingCredentialsListener> request(const JCredentialsKey& first, uint32_t timeoutMs) {
        auto listener = std::make_shared<JRecordingCredentialsListener>();
        onDriver([&](IScheduler* scheduler) {
            store_->acquireCredentials(first, kCorp, scheduler, timeoutMs, listener);
        });
        return listener;
    }
    void onDriver(const std::function<void(IScheduler*)>& body) { ASSERT_TRUE(runOnDriver(*driver_, body)); }

    const std::shared_ptr<JSchedulerDriver> driver_ =
        std::make_shared<JSchedulerDriver>("requesters", kPollMs);
    const std::shared_ptr<JScriptedCredentialsUI> ui_ = std::make_shared<JScriptedCredentialsUI>();
    JCredentialsStorePtr store_ = std::make_shared<JCredentialsStore>();
};

TEST_F(JCredentialsStoreConcurrency, ShutdownClosesTheBlockedPromptAndStartsNoOther) {
    ui_->hold();
    const auto waiting = request(kProxy80, kLongTimeoutMs);
    ui_->waitForPrompts(1);
    // The prompt being shown is the one closed, even when another has been installed since.
    const auto replacement = std::make_shared<JScriptedCredentialsUI>();
    store_->setCredentialsUI(replacement);

    store_->shutdown();
    EXPECT_EQ(ui_->cancels(), 1u);
    // The closed prompt answers its request as a cancellation, on the requester's thread.
    qdWaitUntil([&] { return waiting->count() != 0; });
    EXPECT_EQ(waiting->outcomes(), Outcomes{"cancelled"});

    // A later request that finds nothing cached waits, unprompted, for its time-out.
    const auto late = request(kProxy81, 0);
    qdWaitUntil([&] { return late->count() != 0; });
    EXPECT_EQ(late->outcomes(), Outcomes{"timeout"});
    EXPECT_EQ(ui_->prompts(), Outcomes{"Basic|corp|proxy : 80"});
    EXPECT_TRUE(replacement->prompts().empty());
}

TEST_F(JCredentialsStoreConcurrency, APromptAnsweredAfterItsRequestTimedOutStillFillsTheCache) {
    ui_->script("Basic", "proxy : 80", {2000, "ann", "pw", "", false});
    ui_->hold();
    const auto timedOut = request(kProxy80, 0);
    ui_->waitForPrompts(1);
    qdWaitUntil([&] { return timedOut->count() != 0; });
    const auto later = request(kProxy80, kLongTimeoutMs);

    ui_->release();
    qdWaitUntil([&] { return later->count() != 0; });
    EXPECT_EQ(later->outcomes(), Outcomes{"acquired ann/pw/"});
    EXPECT_TRUE(store_->hasCredentials(kProxy80, JCredentialsKey()));
    // One more pass of the driver: the timed-out request is not told again.
    onDriver([](IScheduler*) {});
    EXPECT_EQ(timedOut->outcomes(), Outcomes{"timeout"});
    EXPECT_EQ(JCredentialsStoreTestPeer::pendingCount(*store_), 0u);
}

TEST_F(JCredentialsStoreConcurrency, RequestsFromManyThreadsShareOnePromptPerKey) {
    const std::shared_ptr<JSchedulerDriver> second = std::make_shared<JSchedulerDriver>("second", kPollMs);
    ASSERT_EQ(second->start().getCode(), 2000u);
    ui_->script("Basic", "proxy : 80", {2000, "ann", "pw", "", false});
    ui_->script("Basic", "proxy : 81", {2000, "sam", "pw", "", false});
    ui_->hold();
    std::vector<std::shared_ptr<JRecordingCredentialsListener>> listeners;
    for (int i = 0; i < 4; ++i) {
        listeners.push_back(request(i % 2 == 0 ? kProxy80 : kProxy81, kLongTimeoutMs));
        const auto other = std::make_shared<JRecordingCredentialsListener>();
        const JCredentialsKey& key = i % 2 == 0 ? kProxy81 : kProxy80;
        ASSERT_TRUE(runOnDriver(*second, [&](IScheduler* scheduler) {
            store_->acquireCredentials(key, kCorp, scheduler, kLongTimeoutMs, other);
        }));
        listeners.push_back(other);
    }
    ui_->release();
    for (size_t i = 0; i < listeners.size(); ++i) {
        SCOPED_TRACE(i);
        qdWaitUntil([&] { return listeners[i]->count() != 0; });
    }
    // One prompt per proxy answers every request of that proxy; the realm they share answers none.
    for (size_t i = 0; i < listeners.size(); ++i) {
        const bool proxy80 = (i % 4 == 0) || (i % 4 == 3);
        EXPECT_EQ(listeners[i]->outcomes(), Outcomes{proxy80 ? "acquired ann/pw/" : "acquired sam/pw/"}) << i;
    }
    // The second prompt starts with the user name the first one left under the shared realm.
    EXPECT_EQ(ui_->prompts(), (Outcomes{"Basic|corp|proxy : 80", "Basic|corp|proxy : 81+ann"}));
    store_.reset();
    ASSERT_EQ(second->requestStop().getCode(), 2000u);
    second->join();
}

}  // namespace
}  // namespace sockets::jinet
