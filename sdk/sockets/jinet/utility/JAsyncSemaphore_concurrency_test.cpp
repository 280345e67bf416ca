#include "sockets/jinet/utility/JAsyncSemaphore.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;

// Grants as the holders heard them: "<holder> at once|later on <driver>", in the order they came.
class Journal {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
};

// One requester on one driver thread: its lock is made, used and destroyed only there.
class Holder : public ISemaphoreListener {
public:
    Holder(std::string name, const JTestDriver& driver, Journal& journal)
        : name_(std::move(name)), driver_(driver), journal_(journal) {}

    void handleSemaphoreAcquired() override {
        journal_.add(name_ + (inAcquire_ ? " at once" : " later") +
                     (driver_.thread().isDriverThread() ? " on " + driver_.name() : " elsewhere"));
        granted.set();
    }

    // On the holder's thread.
    void acquire(const JAsyncSemaphorePtr& semaphore, IScheduler* scheduler) {
        if (lock == nullptr) {
            lock = std::make_unique<JAsyncSemaphoreLock>(semaphore, this);
        }
        inAcquire_ = true;
        lock->acquire(scheduler);
        inAcquire_ = false;
    }

    const JTestDriver& driver() const { return driver_; }

    std::unique_ptr<JAsyncSemaphoreLock> lock;  // touched on the holder's thread only
    JTestSignal granted;

private:
    std::string name_;
    const JTestDriver& driver_;
    Journal& journal_;
    bool inAcquire_ = false;  // on the holder's thread only
};

// A task that sets its signal when it runs, added to the triggered list with its event already
// set: it runs in the next triggered phase, after the tasks added before it.
class Marker : public jscheduler::JTriggeredTaskBase {
public:
    Marker() : JTriggeredTaskBase("marker", true) {}
    void executeTask(IScheduler* /*scheduler*/) override { ran.set(); }
    JTestSignal ran;
};

class JAsyncSemaphoreConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        t1_.start();
        t2_.start();
    }
    void TearDown() override {
        dropLocks();
        t1_.stop();
        t2_.stop();
    }

    Holder& holder(const std::string& name, const JTestDriver& driver) {
        holders_.push_back(std::make_unique<Holder>(name, driver, journal_));
        return *holders_.back();
    }
    void acquire(Holder& h) {
        h.driver().run([&](IScheduler* scheduler) { h.acquire(semaphore_, scheduler); });
    }
    static void release(Holder& h) {
        h.driver().run([&](IScheduler*) { h.lock->release(); });
    }
    // One permit: a (T1) holds it, b (T2) and c (T1) wait in that order.
    struct Line {
        Holder& a;
        Holder& b;
        Holder& c;
    };
    Line queueBehindOnePermit() {
        semaphore_ = std::make_shared<JAsyncSemaphore>(1);
        const Line line{holder("a", t1_), holder("b", t2_), holder("c", t1_)};
        acquire(line.a);
        acquire(line.b);
        acquire(line.c);
        return line;
    }
    // After b let go and a released, c was granted; once c releases, the one permit is free again:
    // the next request is granted at once and the one after it waits. b never heard of a grant.
    void expectTheOnePermitFreeAgain(const Line& line) {
        release(line.c);
        Holder& d = holder("d", t2_);
        Holder& e = holder("e", t1_);
        acquire(d);
        acquire(e);
        EXPECT_EQ(journal_.lines(),
                  (std::vector<std::string>{"a at once on T1", "c later on T1", "d at once on T2"}));
        EXPECT_FALSE(line.b.granted.isSet());
        EXPECT_FALSE(e.granted.isSet());
    }
    // Each lock goes on its own thread.
    void dropLocks() {
        for (auto& h : holders_) {
            h->driver().run([&](IScheduler*) { h->lock.reset(); });
        }
    }

    JTestDriver t1_{"T1"};
    JTestDriver t2_{"T2"};
    Journal journal_;
    JAsyncSemaphorePtr semaphore_;
    std::vector<std::unique_ptr<Holder>> holders_;
};

TEST_F(JAsyncSemaphoreConcurrency, TwoPermitsGrantTwoAtOnceAndTheRestInRequestOrderOnTheirOwnThreads) {
    semaphore_ = std::make_shared<JAsyncSemaphore>(2);
    Holder& a = holder("a", t1_);
    Holder& b = holder("b", t1_);
    Holder& c = holder("c", t2_);
    Holder& d = holder("d", t1_);
    acquire(a);
    acquire(b);
    acquire(c);
    acquire(d);

    release(a);
    ASSERT_TRUE(c.granted.wait());
    release(b);
    ASSERT_TRUE(d.granted.wait());

    EXPECT_EQ(journal_.lines(), (std::vector<std::string>{"a at once on T1", "b at once on T1",
                                                          "c later on T2", "d later on T1"}));
}

TEST_F(JAsyncSemaphoreConcurrency, APendingLockReleasedLeavesTheQueueAndTheCount) {
    const Line line = queueBehindOnePermit();

    release(line.b);
    release(line.a);

    ASSERT_TRUE(line.c.granted.wait());
    expectTheOnePermitFreeAgain(line);
}

TEST_F(JAsyncSemaphoreConcurrency, ALockDestroyedWhileHoldingPassesThePermitOn) {
    semaphore_ = std::make_shared<JAsyncSemaphore>(1);
    Holder& a = holder("a", t1_);
    Holder& b = holder("b", t2_);
    acquire(a);
    acquire(b);

    t1_.run([&](IScheduler*) { a.lock.reset(); });

    ASSERT_TRUE(b.granted.wait());
    EXPECT_EQ(journal_.lines(), (std::vector<std::string>{"a at once on T1", "b later on T2"}));
}

// The holder's grant is signalled from T1 while T2 is busy; T2 then releases (or destroys) the
// lock before its grant has run. The permit is counted once, passed on, and never reaches b.
TEST_F(JAsyncSemaphoreConcurrency, AGrantSignalledButReleasedBeforeItRunsIsCountedOnce) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "released");
        holders_.clear();
        journal_.clear();
        const Line line = queueBehindOnePermit();
        Holder& b = line.b;

        const auto marker = std::make_shared<Marker>();
        t2_.run([&](IScheduler* scheduler) {
            // T2 stays inside this task, so b's grant cannot run before b lets go.
            release(line.a);
            if (destroy) {
                b.lock.reset();
            } else {
                b.lock->release();
            }
            ASSERT_EQ(marker->getEvent()->set().getCode(), 2000u);
            scheduler->addTriggeredTask(marker, marker->getEvent());
        });
        ASSERT_TRUE(line.c.granted.wait());
        ASSERT_TRUE(marker->ran.wait());
        expectTheOnePermitFreeAgain(line);
        dropLocks();
    }
}

}  // namespace
}  // namespace sockets::jinet
