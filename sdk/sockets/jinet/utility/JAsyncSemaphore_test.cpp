/*
 * Single-threaded tests of JAsyncSemaphore through JAsyncSemaphoreLock with one permit. They drive
 * a real scheduler by hand, so a queued grant runs only when the test calls runOnce. The journal
 * shows which holders were granted and in what order. The weak pointers that WatchedScheduler
 * keeps show whether a withdrawn task is still held by anyone.
 */
#include "sockets/jinet/utility/JAsyncSemaphore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {
namespace {

// A real scheduler that remembers the triggered tasks given to it, so that a test can see whether
// one is still held anywhere.
class WatchedScheduler : public jscheduler::JScheduler {
public:
    void addTriggeredTask(const jscheduler::ISchedulerTaskPtr& task,
                          const std::shared_ptr<QDEvent>& event) override {
        // Only a weak pointer is kept, so the record itself never keeps a task alive.
        added.push_back(task);
        JScheduler::addTriggeredTask(task, event);
    }

    std::vector<std::weak_ptr<jscheduler::ISchedulerTask>> added;
};

// A lock's owner, writing down its grants in the test's journal.
class Holder : public ISemaphoreListener {
public:
    Holder(const JAsyncSemaphorePtr& semaphore, std::string name, std::vector<std::string>& journal)
        : lock(std::make_unique<JAsyncSemaphoreLock>(semaphore, this)),
          name_(std::move(name)),
          journal_(journal) {}

    void handleSemaphoreAcquired() override { journal_.push_back(name_); }

    std::unique_ptr<JAsyncSemaphoreLock> lock;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

class JAsyncSemaphoreTest : public ::testing::Test {
protected:
    Holder& holder(const std::string& name) {
        holders_.push_back(std::make_unique<Holder>(semaphore_, name, journal_));
        return *holders_.back();
    }
    // Acquires and answers whether the grant came inside the call.
    bool acquiresAtOnce(Holder& h) {
        // A grant inside the call shows up as growth of the journal during acquire.
        const size_t before = journal_.size();
        h.lock->acquire(&scheduler_);
        return journal_.size() > before;
    }

    WatchedScheduler scheduler_;
    // One permit, shared by every holder that holder() creates.
    JAsyncSemaphorePtr semaphore_ = std::make_shared<JAsyncSemaphore>(1);
    std::vector<std::string> journal_;
    std::vector<std::unique_ptr<Holder>> holders_;
};

TEST_F(JAsyncSemaphoreTest, AQueuedGrantWaitsForTheRequestersNextPass) {
    Holder& a = holder("a");
    Holder& b = holder("b");
    ASSERT_TRUE(acquiresAtOnce(a));
    ASSERT_FALSE(acquiresAtOnce(b));

    // This release signals b's task, but b hears nothing until the scheduler takes a pass.
    a.lock->release();
    EXPECT_EQ(journal_, std::vector<std::string>{"a"});
    scheduler_.runOnce(0);
    EXPECT_EQ(journal_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(JAsyncSemaphoreTest, AWithdrawnRequestLeavesTheScheduler) {
    Holder& a = holder("a");
    Holder& b = holder("b");
    Holder& c = holder("c");
    ASSERT_TRUE(acquiresAtOnce(a));
    ASSERT_FALSE(acquiresAtOnce(b));
    ASSERT_FALSE(acquiresAtOnce(c));
    // Two tasks, for b and c; a was granted in its call and added none.
    ASSERT_EQ(scheduler_.added.size(), 2u);

    b.lock->release();
    // The lock keeps no pointer to its task, so expiry proves that both the semaphore's queue and
    // the scheduler dropped it.
    EXPECT_TRUE(scheduler_.added[0].expired());
    // The permit goes to c, now the oldest request still waiting.
    a.lock->release();
    scheduler_.runOnce(0);
    EXPECT_EQ(journal_, (std::vector<std::string>{"a", "c"}));
}

TEST_F(JAsyncSemaphoreTest, IdleReleasesAndRepeatedRequestsChangeNoCount) {
    Holder& a = holder("a");
    Holder& b = holder("b");
    // An idle release changes nothing: the count stays at 1, so a is granted at once.
    a.lock->release();
    ASSERT_TRUE(acquiresAtOnce(a));
    // A second request while holding is ignored, so no task reaches the scheduler.
    a.lock->acquire(&scheduler_);
    EXPECT_TRUE(scheduler_.added.empty());

    a.lock->release();
    // This second release finds the lock idle. The count returns to 1, not 2, so b is granted at
    // once and a then waits.
    a.lock->release();
    // One permit, neither lost nor doubled.
    EXPECT_TRUE(acquiresAtOnce(b));
    EXPECT_FALSE(acquiresAtOnce(a));
    EXPECT_EQ(journal_, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace sockets::jinet
