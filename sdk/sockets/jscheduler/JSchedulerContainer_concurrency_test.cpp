#include "sockets/jscheduler/JSchedulerContainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDTask.h"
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

// Holds a container, and on its destruction waits for the test before it lets go of it.
class GatedHold {
public:
    GatedHold(std::shared_ptr<JSchedulerContainer> container, std::shared_ptr<JTestSignal> mayRelease)
        : container_(std::move(container)), mayRelease_(std::move(mayRelease)) {}
    ~GatedHold() { EXPECT_TRUE(mayRelease_->wait()); }
    GatedHold(const GatedHold&) = delete;
    GatedHold& operator=(const GatedHold&) = delete;

private:
    const std::shared_ptr<JSchedulerContainer> container_;
    const std::shared_ptr<JTestSignal> mayRelease_;
};

// A driver's queue holds the container, so its last reference goes on the reaper, which joins and
// releases stopped drivers: the reaper cannot join itself, so it ends its loop and destroys the
// container on its way out, stopping and releasing the other drivers there.
TEST(JSchedulerContainerConcurrency, ReleasedOnItsOwnReaperItIsDestroyedThere) {
    std::shared_ptr<JSchedulerContainer> container(new JSchedulerContainer(), &JSchedulerContainer::release);
    ASSERT_EQ(container->createSchedulerWithId(QDString("holding"), kPollMs, 1).getCode(), QDError::eNoError);
    ASSERT_EQ(container->createSchedulerWithId(QDString("other"), kPollMs, 2).getCode(), QDError::eNoError);
    const auto mayRelease = std::make_shared<JTestSignal>();
    const auto otherReleased = std::make_shared<JTestSignal>();
    std::shared_ptr<JSchedulerDriver> holding;
    std::shared_ptr<JSchedulerDriver> other;
    ASSERT_TRUE(container->findScheduler(1, holding));
    ASSERT_TRUE(container->findScheduler(2, other));
    ASSERT_EQ(holding
                  ->injectTimedTask(JSignalTask::make([hold = std::make_shared<GatedHold>(
                                                           container, mayRelease)](IScheduler*) {}),
                                    3600000)
                  .getCode(),
              QDError::eNoError);
    ASSERT_EQ(other->injectTimedTask(JSignalTask::make(nullptr, otherReleased), 3600000).getCode(),
              QDError::eNoError);
    holding.reset();
    other.reset();

    ASSERT_EQ(container->destroyScheduler(1).getCode(), QDError::eNoError);
    container.reset();
    mayRelease->set();

    EXPECT_TRUE(otherReleased->wait());
}

// On a scheduler's notify worker, once the test lets it, lets go of the last reference to the registry.
class RegistryReleasingTask : public QDTask {
public:
    RegistryReleasingTask(std::shared_ptr<JSchedulerContainer> container, std::shared_ptr<JTestSignal> go,
                          std::shared_ptr<JTestSignal> released)
        : QDTask("releasing", 0),
          container_(std::move(container)),
          go_(std::move(go)),
          released_(std::move(released)) {}

    QDResult run(QDThread* /*thread*/) override {
        EXPECT_TRUE(go_->wait());
        container_.reset();
        released_->set();
        return QDError::eNoError;
    }

private:
    std::shared_ptr<JSchedulerContainer> container_;
    const std::shared_ptr<JTestSignal> go_;
    const std::shared_ptr<JTestSignal> released_;
};

// The registry's last reference goes on a notify worker of one of its schedulers (a host stopping the
// library from inside a response): the registry stops and joins that scheduler, and with it the
// worker's own pool, on the worker, and returns. A reaper left to destroy that scheduler would join the
// worker while the worker joins the reaper; whether it gets there first is up to the machine, hence the
// rounds.
TEST(JSchedulerContainerConcurrency, ReleasedOnANotifyWorkerOfItsSchedulerItReturns) {
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        std::shared_ptr<JSchedulerContainer> container(new JSchedulerContainer(),
                                                       &JSchedulerContainer::release);
        ASSERT_EQ(container->createSchedulerWithId(QDString("notifying"), kPollMs, 1).getCode(),
                  QDError::eNoError);
        std::shared_ptr<JSchedulerDriver> driver;
        ASSERT_TRUE(container->findScheduler(1, driver));
        const auto go = std::make_shared<JTestSignal>();
        const auto released = std::make_shared<JTestSignal>();
        const auto task = std::make_shared<RegistryReleasingTask>(std::move(container), go, released);
        ASSERT_EQ(driver
                      ->injectTask(JSignalTask::make(
                                       [task](IScheduler* scheduler) { scheduler->runNotifyTask(task); }),
                                   false)
                      .getCode(),
                  QDError::eNoError);
        driver.reset();
        go->set();

        ASSERT_TRUE(released->wait()) << "round " << round;
    }
}

}  // namespace
}  // namespace sockets::jscheduler
