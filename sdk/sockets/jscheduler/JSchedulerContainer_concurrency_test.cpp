#include "sockets/jscheduler/JSchedulerContainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/testing/JSchedulerContainerTestPeer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::StartsWith;

constexpr uint32_t kPollMs = 20;

class FailingDriver : public JSchedulerDriver {
public:
    FailingDriver() : JSchedulerDriver(QDString("failing"), kPollMs) {}

protected:
    QDResult onThreadStarted() override { return QDResult(QDError::eNotReady, "not ready"); }
};

TEST(JSchedulerContainerConcurrency, DriverThatFailsToStartIsRemovedAndItsFailureReturned) {
    JSchedulerContainer container;
    JSchedulerContainerTestPeer::setDriverFactory(
        container, [](const QDString&, uint32_t) { return std::make_shared<FailingDriver>(); });

    const QDResult created = container.createSchedulerWithId(QDString("failing"), kPollMs, 7);
    std::shared_ptr<JSchedulerDriver> driver;
    const bool found = container.findScheduler(7, driver);
    JSchedulerContainerTestPeer::setDriverFactory(container, [](const QDString& name, uint32_t pollMs) {
        return std::make_shared<JSchedulerDriver>(name, pollMs);
    });

    EXPECT_EQ(created.getCode(), QDError::eNotReady);
    EXPECT_THAT(created.getText(), StartsWith("not ready\n\tError returned at "));
    EXPECT_FALSE(found);
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(container.createSchedulerWithId(QDString("working"), kPollMs, 7).getCode(), QDError::eNoError);
    EXPECT_EQ(container.destroySchedulerSync(7).getCode(), QDError::eNoError);
}

TEST(JSchedulerContainerConcurrency, DriverThatCannotBeMadeIsNotRegistered) {
    JSchedulerContainer container;
    JSchedulerContainerTestPeer::setDriverFactory(container,
                                                  [](const QDString&, uint32_t) { return nullptr; });
    int32_t id = 0;

    const QDResult created = container.createScheduler(QDString("none"), kPollMs, id);

    EXPECT_EQ(created.getCode(), QDError::eSomeError);
    EXPECT_THAT(created.getText(), StartsWith("Failed to create scheduler at "));
    EXPECT_EQ(id, -1);
    std::shared_ptr<JSchedulerDriver> driver;
    EXPECT_FALSE(container.findScheduler(-1, driver));
}

TEST(JSchedulerContainerConcurrency, DestructionStopsAndJoinsEveryDriver) {
    auto container = std::make_unique<JSchedulerContainer>();
    const auto released = std::make_shared<JTestSignal>();
    const auto ranFirst = std::make_shared<JTestSignal>();
    ASSERT_EQ(container->createSchedulerWithId(QDString("kept"), kPollMs, 1).getCode(), QDError::eNoError);
    ASSERT_EQ(container->createSchedulerWithId(QDString("dying"), kPollMs, 2).getCode(), QDError::eNoError);
    std::shared_ptr<JSchedulerDriver> kept;
    ASSERT_TRUE(container->findScheduler(1, kept));
    ASSERT_EQ(kept->injectTimedTask(JSignalTask::make(nullptr, released), 3600000).getCode(),
              QDError::eNoError);
    ASSERT_EQ(
        kept->injectTask(JSignalTask::make([ranFirst](IScheduler*) { ranFirst->set(); }), false).getCode(),
        QDError::eNoError);
    ASSERT_TRUE(ranFirst->wait());
    ASSERT_EQ(container->destroyScheduler(2).getCode(), QDError::eNoError);

    container.reset();

    // The kept driver's thread has ended; releasing the last reference releases its queues.
    EXPECT_EQ(kept->injectTask(JSignalTask::make(), false).getCode(), QDError::eBadState);
    EXPECT_FALSE(released->isSet());
    kept.reset();
    EXPECT_TRUE(released->isSet());
}

}  // namespace
}  // namespace sockets::jscheduler
