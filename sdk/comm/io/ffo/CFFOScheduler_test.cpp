#include "comm/io/ffo/CFFOScheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comm/io/ffo/testing/CFFOSchedulerTestPeer.h"
#include "comm/io/ffo/testing/LoopbackSocketPair.h"
#include "comm/io/ffo/testing/RecordingGroup.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JSocketTestPeer.h"

namespace comm::io::ffo {
namespace {

using sockets::jscheduler::JFakeSchedulerClock;
using sockets::jscheduler::JSocket;
using sockets::jscheduler::JSocketPtr;
using testing::CallLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingGroup;
using testing::RecordingTask;

// The first tick's time and the passes of a test: the fake clock stands at a whole minute, so the
// first pass's minute call comes first and no other comes for a minute.
constexpr uint64_t kStartMs = 60000 * 100;
constexpr int64_t kStartUs = static_cast<int64_t>(kStartMs) * 1000;

class CFFOSchedulerTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingGroup> group(const std::string& name) {
        return std::make_shared<RecordingGroup>(name, log_);
    }
    // One pass without waiting; the log's lines other than the minute calls.
    std::vector<std::string> pass() {
        EXPECT_TRUE(CFFOSchedulerTestPeer::runPass(*scheduler_, 0));
        std::vector<std::string> lines;
        for (const std::string& line : log_->take()) {
            if (line.rfind("minute ", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    int64_t nextTick() { return CFFOSchedulerTestPeer::nextTickUs(*scheduler_); }

    const std::shared_ptr<JFakeSchedulerClock> clock_ = std::make_shared<JFakeSchedulerClock>(kStartMs);
    const std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
    const std::unique_ptr<CFFOScheduler> scheduler_ = CFFOSchedulerTestPeer::makeUnstarted(clock_);
};

// Three groups catch up on their first ticks one a pass, then tick a third of a second apart, each
// once a second, in the order they were added.
TEST_F(CFFOSchedulerTest, TicksAreSpreadEvenlyOverTheSecond) {
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(scheduler_->addGroup(group(name)).getCode(), 2000u);
    }
    std::vector<std::string> ticks;
    for (int ms = 0; ms < 2100; ++ms) {
        for (const std::string& line : pass()) {
            ticks.push_back(line);
        }
        clock_->advance(1);
    }
    // Passes are 1 ms apart: a tick falls in the first pass not before its due time.
    const auto at = [](const char* name, int64_t dueUs) {
        return std::string("tick ") + name + " " + std::to_string(kStartUs + (dueUs + 999) / 1000 * 1000);
    };
    ASSERT_GE(ticks.size(), 9u);
    EXPECT_THAT(std::vector<std::string>(ticks.begin(), ticks.begin() + 9),
                ElementsAre(at("a", 0), at("b", 1000), at("c", 2000), at("a", 333333), at("b", 666666),
                            at("c", 999999), at("a", 1333332), at("b", 1666665), at("c", 1999998)));
}

TEST_F(CFFOSchedulerTest, GroupsComingAndGoingMoveTheNextTick) {
    const auto a = group("a");
    const auto b = group("b");
    ASSERT_EQ(scheduler_->addGroup(a).getCode(), 2000u);
    EXPECT_EQ(nextTick(), kStartUs);
    EXPECT_THAT(pass(), ElementsAre("tick a " + std::to_string(kStartUs)));
    const int64_t due = nextTick();
    EXPECT_EQ(due, kStartUs + 1000000);
    ASSERT_EQ(scheduler_->addGroup(b).getCode(), 2000u);
    EXPECT_EQ(nextTick(), due - 500000);
    EXPECT_EQ(scheduler_->addGroup(b).getCode(), 2009u);
    ASSERT_EQ(scheduler_->removeGroup(b).getCode(), 2000u);
    EXPECT_EQ(nextTick(), due);
    EXPECT_EQ(scheduler_->removeGroup(b).getCode(), 2008u);
    // Removing the only group leaves the next tick as it was; the next group added ticks at once.
    ASSERT_EQ(scheduler_->removeGroup(a).getCode(), 2000u);
    EXPECT_EQ(nextTick(), due);
    clock_->advance(5);
    ASSERT_EQ(scheduler_->addGroup(b).getCode(), 2000u);
    EXPECT_EQ(nextTick(), kStartUs + 5000);
    EXPECT_THAT(pass(), ElementsAre("tick b " + std::to_string(kStartUs + 5000)));
}

TEST_F(CFFOSchedulerTest, DueTasksRunInDueOrderNewestFirstAmongEquals) {
    const auto a = group("a");
    const auto b = group("b");
    const int64_t later = kStartUs + 10;
    ASSERT_EQ(scheduler_->scheduleTask(later, a, std::make_shared<RecordingTask>("first", log_)).getCode(),
              2000u);
    ASSERT_EQ(scheduler_->scheduleTask(later, b, std::make_shared<RecordingTask>("second", log_)).getCode(),
              2000u);
    ASSERT_EQ(
        scheduler_->scheduleTask(kStartUs + 5, a, std::make_shared<RecordingTask>("early", log_)).getCode(),
        2000u);
    ASSERT_EQ(scheduler_->scheduleTask(kStartUs, b, std::make_shared<RecordingTask>("now", log_)).getCode(),
              2000u);
    // A task due at this very microsecond waits for a later pass.
    EXPECT_THAT(pass(), IsEmpty());
    clock_->advanceMicroseconds(1);
    EXPECT_THAT(pass(), ElementsAre("task now"));
    clock_->advanceMicroseconds(10);
    EXPECT_THAT(pass(), ElementsAre("task early", "task second", "task first"));
    EXPECT_THAT(pass(), IsEmpty());
}

TEST_F(CFFOSchedulerTest, AGroupsTasksAreDroppedAndTheRestKeepTheirOrder) {
    const auto a = group("a");
    const auto b = group("b");
    for (int i = 0; i < 4; ++i) {
        const auto& owner = i % 2 == 0 ? a : b;
        ASSERT_EQ(
            scheduler_
                ->scheduleTask(kStartUs + i, owner, std::make_shared<RecordingTask>(std::to_string(i), log_))
                .getCode(),
            2000u);
    }
    scheduler_->removeGroupTasks(a);
    clock_->advance(1);
    EXPECT_THAT(pass(), ElementsAre("task 1", "task 3"));
}

TEST_F(CFFOSchedulerTest, TheMinuteCallComesWhenTheUptimeMinuteChanges) {
    ASSERT_EQ(scheduler_->addGroup(group("a")).getCode(), 2000u);
    ASSERT_EQ(scheduler_->addGroup(group("b")).getCode(), 2000u);
    const auto minutes = [&] {
        EXPECT_TRUE(CFFOSchedulerTestPeer::runPass(*scheduler_, 0));
        std::vector<std::string> lines;
        for (const std::string& line : log_->take()) {
            if (line.rfind("minute ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    EXPECT_THAT(minutes(), ElementsAre("minute a", "minute b"));
    clock_->advance(59999);
    EXPECT_THAT(minutes(), IsEmpty());
    clock_->advance(1);
    EXPECT_THAT(minutes(), ElementsAre("minute a", "minute b"));
}

// A stop ends the pass after its wait, before its tasks and ticks.
TEST_F(CFFOSchedulerTest, AStopEndsThePassBeforeItsWork) {
    ASSERT_EQ(scheduler_->addGroup(group("a")).getCode(), 2000u);
    CFFOSchedulerTestPeer::requestStop(*scheduler_);
    EXPECT_FALSE(CFFOSchedulerTestPeer::runPass(*scheduler_, 20));
    EXPECT_THAT(log_->take(), IsEmpty());
}

TEST(CFFOSchedulerThreadTest, StopsWhileIdle) {
    CFFOScheduler scheduler;
    scheduler.stop();
    scheduler.stop();
}

// Readable sockets go to the group of their first entry, with its label and address, also for a
// peer's hang-up and for a descriptor number far beyond what select could watch.
TEST_F(CFFOSchedulerTest, ReadableSocketsAreReportedToTheirGroups) {
    testing::LoopbackSocketPair first;
    testing::LoopbackSocketPair second;
    testing::LoopbackSocketPair high;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1600) {
        GTEST_SKIP() << "descriptors are limited to " << limit.rlim_max;
    }
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1600);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const int moved = fcntl(high.near->getDescriptor(), F_DUPFD_CLOEXEC, 1500);
    ASSERT_GE(moved, 1500);
    ::close(high.near->getDescriptor());
    sockets::jscheduler::JSocketTestPeer::moveDescriptor(*high.near, moved);

    const auto a = group("a");
    const auto b = group("b");
    ASSERT_EQ(scheduler_->addSocket(a, QDString("isp1"), QDString("10.0.0.1"), first.near).getCode(), 2000u);
    ASSERT_EQ(scheduler_->addSocket(b, QDString("isp2"), QDString("10.0.0.2"), second.near).getCode(), 2000u);
    ASSERT_EQ(scheduler_->addSocket(b, QDString("isp3"), QDString("10.0.0.3"), high.near).getCode(), 2000u);
    // The same descriptor again: the first entry stays.
    ASSERT_EQ(scheduler_->addSocket(b, QDString("other"), QDString("10.0.0.9"), first.near).getCode(), 2000u);
    EXPECT_THAT(pass(), IsEmpty());

    first.send("AB");
    high.send("AB");
    EXPECT_TRUE(CFFOSchedulerTestPeer::runPass(*scheduler_, 5000));
    std::vector<std::string> lines = log_->take();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("minute ", 0) == 0; }),
                lines.end());
    // Ordered by descriptor.
    EXPECT_THAT(lines, ElementsAre("data a isp1 10.0.0.1", "data b isp3 10.0.0.3"));

    ASSERT_EQ(scheduler_->removeSocket(first.near).getCode(), 2000u);
    EXPECT_EQ(scheduler_->removeSocket(first.near).getCode(), 2008u);
    ASSERT_EQ(scheduler_->removeSocket(high.near).getCode(), 2000u);
    second.hangUp();
    EXPECT_TRUE(CFFOSchedulerTestPeer::runPass(*scheduler_, 5000));
    EXPECT_THAT(log_->take(), ElementsAre("data b isp2 10.0.0.2"));
}

}  // namespace
}  // namespace comm::io::ffo
