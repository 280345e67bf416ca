#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "comm/http/HttpUriParseManager.h"
#include "comm/http/HttpUriParser.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace comm::http {
namespace {

namespace scheduling = sockets::jscheduler;

constexpr uint32_t kPollMs = 20;

// A manager on a scheduler thread of its own, as a session runs it.
class HttpUriParseManagerConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        scheduling::JSchedulerInterface::initialize();
        ASSERT_EQ(scheduling::JSchedulerInterface::createScheduler(QDString("uriparse"), kPollMs, schedulerId)
                      .getCode(),
                  QDError::eNoError);
        manager = std::make_shared<HttpUriParseManager>(schedulerId);
    }

    void TearDown() override {
        manager.reset();
        EXPECT_EQ(scheduling::JSchedulerInterface::destroySchedulerSync(schedulerId).getCode(),
                  QDError::eNoError);
        scheduling::JSchedulerInterface::shutdown();
    }

    // Holds the scheduler thread until the returned signal is set, and answers that thread's id
    // through schedulerThread once it is held.
    std::shared_ptr<scheduling::JTestSignal> holdScheduler(std::thread::id* schedulerThread) {
        const auto release = std::make_shared<scheduling::JTestSignal>();
        const auto held = std::make_shared<scheduling::JTestSignal>();
        EXPECT_EQ(scheduling::JSchedulerInterface::postTask(
                      schedulerId, scheduling::JSignalTask::make([=](scheduling::IScheduler*) {
                          *schedulerThread = std::this_thread::get_id();
                          held->set();
                          release->wait();
                      }),
                      false)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_TRUE(held->wait());
        return release;
    }

    int32_t schedulerId = 0;
    HttpUriParseManagerPtr manager;
    std::shared_ptr<RecordingUriParseListener> listener = std::make_shared<RecordingUriParseListener>();
};

TEST_F(HttpUriParseManagerConcurrency, ParsersQueuedBeforeTheKickoffReportInOrderOnTheNotifyWorker) {
    std::thread::id schedulerThread;
    const std::shared_ptr<scheduling::JTestSignal> release = holdScheduler(&schedulerThread);
    std::weak_ptr<HttpUriParser> first;
    {
        const auto parser =
            std::make_shared<HttpUriParser>(QDString("https://first.example:8443/a"), listener);
        first = parser;
        manager->addParser(parser);
    }
    manager->addParser(std::make_shared<HttpUriParser>(QDString("gopher://second.example/"), listener));
    // Nothing is reported inside addParser or before the scheduler runs the kickoff.
    EXPECT_TRUE(listener->outcomes().empty());
    release->set();

    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->waitFor(2);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].hostPort, "first.example:8443");
    EXPECT_EQ(outcomes[0].resource, "/a");
    EXPECT_FALSE(outcomes[1].parsed);
    EXPECT_EQ(outcomes[1].text, "Unknown protocol");
    for (const RecordingUriParseListener::Outcome& outcome : outcomes) {
        EXPECT_NE(outcome.thread, std::this_thread::get_id());
        EXPECT_NE(outcome.thread, schedulerThread);
    }
    // Reports run one at a time: the first had left its manager, and was released, before the second.
    EXPECT_TRUE(first.expired());
}

}  // namespace
}  // namespace comm::http
