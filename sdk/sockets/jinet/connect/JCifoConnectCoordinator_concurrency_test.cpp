/*
 * Checks that two connect coordinators on separate driver threads share one configuration's
 * connect semaphore. A test holder takes one of the two permits and the first run takes the other,
 * so the second run waits until the first run gives its permit back. Each DriverRun is built and
 * started inside a driver's run callback, so all of its calls happen on that driver's thread. The
 * test thread waits on the listeners' signals, then checks the reports and destroys each
 * coordinator back on its own driver.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JCifoConnectCoordinator.h"
#include "sockets/jinet/connect/testing/JRecordingConnectionListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/utility/testing/JPermitHolder.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;
using testing::JStageScript;

// Records on the driver's thread and signals the test when the run has ended.
class SignallingListener : public testing::JRecordingConnectionListener {
public:
    SignallingListener() : JRecordingConnectionListener(jscheduler::ISchedulerClock::uptime()) {}
    void handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) override {
        JRecordingConnectionListener::handleConnectionEstablished(socket, index);
        // Set only after the base has recorded the report, so a thread woken by the signal finds
        // the report in reports().
        ended->set();
    }
    void handleConnectionFailed(QDResultCode code, int32_t index) override {
        JRecordingConnectionListener::handleConnectionFailed(code, index);
        ended->set();
    }
    // The test's thread waits on this signal while the driver's thread sets it.
    const std::shared_ptr<JTestSignal> ended = std::make_shared<JTestSignal>();
};

// One coordinator with its compiler and listener, made, run and destroyed on one driver's thread.
struct DriverRun {
    std::shared_ptr<JCifoConnectCoordinator> coordinator;
    std::unique_ptr<testing::JScriptedConnectCompiler> compiler;
    SignallingListener listener;
    JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();

    // Only a.test is scripted, to connect connectAfterMs after its attempt starts; b.test is
    // listed second, so a report with index 0 means the first address won.
    void start(IScheduler* scheduler, JInetConfig* config, uint32_t connectAfterMs) {
        compiler = std::make_unique<testing::JScriptedConnectCompiler>(jscheduler::ISchedulerClock::uptime());
        compiler->script("a.test", {JStageScript::Outcome::kConnect, connectAfterMs, 0});
        ASSERT_EQ(JCifoConnectCoordinator::create(coordinator).getCode(), 2000u);
        spec->port = 8080;
        coordinator->setSpec(spec);
        coordinator->setConfig(config);
        coordinator->setSpecCompiler(compiler.get());
        coordinator->setListener(&listener);
        coordinator->setAddresses(
            {std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{}),
             std::make_shared<JAddress>(nullptr, QDString("b.test"), 0x7F000002u, jscheduler::IPV6{})},
            0);
        // The 60000 ms limit is far longer than the other run's 200 ms connect, so the waiting run
        // cannot time out while it waits for a permit.
        coordinator->start(scheduler, 60000);
    }
};

class JCifoConnectCoordinatorConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        first.start();
        second.start();
    }
    void TearDown() override {
        first.stop();
        second.stop();
    }
    JTestDriver first{"cifoA"};
    JTestDriver second{"cifoB"};
    JInetConfig config;  // its connect semaphore is shared by both drivers
};

TEST_F(JCifoConnectCoordinatorConcurrency, APermitFreedOnOneDriverStartsTheWaitingRunOnTheOther) {
    std::unique_ptr<testing::JPermitHolder> holder;
    DriverRun winnerFirst;
    DriverRun waiting;
    first.run([&](IScheduler* scheduler) {
        // The holder takes one of the two permits before this run starts, so this run takes the
        // other and the second run finds none free.
        holder = std::make_unique<testing::JPermitHolder>(config.getConnectSemaphore(), scheduler);
        // A 200 ms connect keeps this run's permit long enough for the second run to be queued
        // behind it.
        winnerFirst.start(scheduler, &config, 200);
    });
    second.run([&](IScheduler* scheduler) {
        waiting.start(scheduler, &config, 10);
        // Both permits are taken: nothing of this run has started.
        EXPECT_TRUE(waiting.compiler->starts().empty());
    });
    // The second run is expected to report only after the first run's permit has come back.
    ASSERT_TRUE(winnerFirst.listener.ended->wait());
    ASSERT_TRUE(waiting.listener.ended->wait());
    first.run([&](IScheduler*) {
        ASSERT_EQ(winnerFirst.listener.reports().size(), 1u);
        EXPECT_EQ(winnerFirst.listener.reports()[0].what, "connected");
        EXPECT_EQ(winnerFirst.listener.reports()[0].index, 0);
        EXPECT_TRUE(holder->granted);
        // Each coordinator is destroyed on the driver that made it, and the holder's permit is
        // released only after this run is gone.
        winnerFirst.coordinator.reset();
        holder.reset();
    });
    second.run([&](IScheduler*) {
        ASSERT_EQ(waiting.listener.reports().size(), 1u);
        EXPECT_EQ(waiting.listener.reports()[0].what, "connected");
        EXPECT_EQ(waiting.listener.reports()[0].index, 0);
        waiting.coordinator.reset();
    });
    // Every permit came back: two fresh holders are granted at once.
    first.run([&](IScheduler* scheduler) {
        testing::JPermitHolder one(config.getConnectSemaphore(), scheduler);
        testing::JPermitHolder two(config.getConnectSemaphore(), scheduler);
        EXPECT_TRUE(one.granted);
        EXPECT_TRUE(two.granted);
    });
}

}  // namespace
}  // namespace sockets::jinet
