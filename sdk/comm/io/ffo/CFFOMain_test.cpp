#include "comm/io/ffo/CFFOMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOServer.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::io::ffo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingAllDownListener;
using testing::RecordingServerOwner;

const TStringList kMainAB = {QDString("a"), QDString("b")};
const TStringList kBA = {QDString("b"), QDString("a")};

class CFFOMainTest : public ::testing::Test {
protected:
    // A server registered with group, as CFFOServer::create leaves it.
    std::shared_ptr<CFFOServer> serverIn(const CFFOGroupPtr& group) {
        auto server = std::make_shared<CFFOServer>(true, std::make_shared<RecordingServerOwner>());
        server->setIsps(group->getIsps());
        server->setAddresses(group->getIsps(), {});
        EXPECT_EQ(server->setGroup(group).getCode(), 2000u);
        return server;
    }

    const std::shared_ptr<CFFOMain> main_ = std::make_shared<CFFOMain>();
};

// One group per ISP list, in label order: (a, b) and (b, a) are two groups.
TEST_F(CFFOMainTest, GroupsAreKeyedByTheirLabelList) {
    CFFOGroupPtr ab;
    CFFOGroupPtr ba;
    CFFOGroupPtr again;
    CFFOGroupPtr found;
    EXPECT_EQ(main_->findGroup(kMainAB, found).getCode(), 2008u);
    ASSERT_EQ(main_->getGroup(kMainAB, ab).getCode(), 2000u);
    ASSERT_EQ(main_->getGroup(kBA, ba).getCode(), 2000u);
    ASSERT_EQ(main_->getGroup(kMainAB, again).getCode(), 2000u);
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, again);
    ASSERT_EQ(main_->findGroup(kBA, found).getCode(), 2000u);
    EXPECT_EQ(found, ba);
    EXPECT_EQ(main_->hasGroup(ab.get()), QDStatus::eYes);
    EXPECT_EQ(ab->getChannelCount(), 2u);
}

// A group in use stays listed; one that is not goes, and a second report only logs.
TEST_F(CFFOMainTest, AnEmptyGroupLeavesTheList) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    CFFOGroupPtr group;
    ASSERT_EQ(main_->getGroup(kMainAB, group).getCode(), 2000u);
    std::shared_ptr<CFFOServer> server = serverIn(group);
    main_->groupEmpty(group.get());
    EXPECT_EQ(main_->hasGroup(group.get()), QDStatus::eYes);
    server.reset();  // the last server asks for the group's removal
    EXPECT_EQ(main_->hasGroup(group.get()), QDStatus::eNo);
    main_->groupEmpty(group.get());
    EXPECT_THAT(log.messagesAt(QDLogLevel::eError), ElementsAre("CFFOMain::groupEmpty: FFO group not found"));
    log.detach();
}

// The listeners hear once that everything is down, and again only after a channel connected.
TEST_F(CFFOMainTest, AllDownListenersHearOncePerConnect) {
    CFFOGroupPtr ab;
    CFFOGroupPtr ba;
    ASSERT_EQ(main_->getGroup(kMainAB, ab).getCode(), 2000u);
    ASSERT_EQ(main_->getGroup(kBA, ba).getCode(), 2000u);
    const auto first = std::make_shared<RecordingAllDownListener>();
    const auto second = std::make_shared<RecordingAllDownListener>();
    ASSERT_EQ(main_->addAllDownListener(first).getCode(), 2000u);
    ASSERT_EQ(main_->addAllDownListener(second).getCode(), 2000u);
    EXPECT_EQ(main_->addAllDownListener(first).getCode(), 2005u);

    main_->notifyAllDown(ab.get());
    EXPECT_THAT(first->take(), IsEmpty());
    main_->markConnected(ba.get());
    main_->notifyAllDown(ab.get());
    main_->notifyAllDown(ab.get());
    EXPECT_THAT(first->take(), ElementsAre("all down"));
    EXPECT_THAT(second->take(), ElementsAre("all down"));

    ASSERT_EQ(main_->removeAllDownListener(second).getCode(), 2000u);
    EXPECT_EQ(main_->removeAllDownListener(second).getCode(), 2008u);
    main_->markConnected(ab.get());
    main_->notifyAllDown(ba.get());
    EXPECT_THAT(first->take(), ElementsAre("all down"));
    EXPECT_THAT(second->take(), IsEmpty());
}

// A task that tells when it has run.
class SignallingTask : public IFFOSchedulerTask {
public:
    QDResult execute() override {
        std::lock_guard<std::mutex> guard(mutex_);
        ran_ = true;
        changed_.notify_all();
        return QDError::eNoError;
    }
    // Waits until it has run; false after a minute, which is only a safety net.
    bool waitRan() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return ran_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ran_ = false;
};

// What a group asks of the connector and the scheduler goes through only while the group is listed.
TEST_F(CFFOMainTest, AGroupNotListedReachesNeitherThread) {
    const auto stranger = std::make_shared<CFFOGroup>(main_, kMainAB, 0);
    const auto task = std::make_shared<SignallingTask>();
    EXPECT_EQ(main_->hasGroup(stranger.get()), QDStatus::eNo);
    EXPECT_EQ(main_->connect(stranger.get(), QDString("a"), QDString("10.0.0.1"), nullptr).getCode(), 2008u);
    EXPECT_EQ(main_->cancelGroup(stranger.get()).getCode(), 2008u);
    EXPECT_EQ(main_->scheduleTask(stranger.get(), 0, task).getCode(), 2008u);
    EXPECT_EQ(main_
                  ->registerSocket(stranger.get(), QDString("a"), QDString("10.0.0.1"),
                                   std::make_shared<sockets::jscheduler::JSocket>())
                  .getCode(),
              2008u);

    CFFOGroupPtr group;
    ASSERT_EQ(main_->getGroup(kMainAB, group).getCode(), 2000u);
    const int64_t now =
        static_cast<int64_t>(sockets::jscheduler::ISchedulerClock::uptime()->getMicroseconds());
    ASSERT_EQ(main_->scheduleTask(group.get(), now, task).getCode(), 2000u);
    EXPECT_TRUE(task->waitRan());
    EXPECT_EQ(main_->connect(group.get(), QDString("a"), QDString("10.0.0.1"), nullptr).getCode(), 2021u);
}

}  // namespace
}  // namespace comm::io::ffo
