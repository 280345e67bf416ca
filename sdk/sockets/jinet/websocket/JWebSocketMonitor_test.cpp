/*
 * Tests the monitor through an output rig with a scheduler, a recording layer below, a recording
 * agent and a recording user. rig.pass lets the given milliseconds go by on the rig's scheduler,
 * and rig.report feeds readiness events to the monitor. The layer below keeps every registration
 * the monitor made, and the last one is the current one.
 */
#include "sockets/jinet/websocket/JWebSocketMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the rig and its recorders

// Time is counted in multiples of the monitor's own interval, so the tests follow any change to
// it.
constexpr uint32_t kMonitorInterval = JWebSocketMonitor::kKeepAliveIntervalMs;

TEST(JWebSocketMonitorTest, NeverMonitoredNeverPings) {
    JWebSocketOutputRig rig;
    // Without monitor no timer is armed, so ten intervals pass with no ping and no registration.
    rig.pass(kMonitorInterval);
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
    EXPECT_THAT(rig.lower->registrations(), IsEmpty());
}

TEST(JWebSocketMonitorTest, MonitoringRegistersBelowAndPingsAfterTheInterval) {
    JWebSocketOutputRig rig;
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    const JRegistration registered = rig.lower->registration();
    EXPECT_EQ(registered.scheduler, &rig.scheduler);
    EXPECT_EQ(registered.events, ISocketEvent::eRead);
    EXPECT_EQ(registered.listener, rig.monitor.get());

    // One millisecond short of the interval nothing fires; the last millisecond brings the first
    // ping.
    rig.pass(kMonitorInterval - 1);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
    rig.pass(1);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
    // The timer waits for the ping to be written; the recording agent writes nothing.
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
}

TEST(JWebSocketMonitorTest, WriteReadinessGoesToTheOutputListenerAndOnlyWhatTheUserAskedToTheUser) {
    JWebSocketOutputRig rig;
    JRecordingSocketUser output;
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.monitor->setOutputListener(&output).getCode(), QDError::eNoError);
    // Setting an output listener while monitoring registers again, adding write readiness to the
    // user's read.
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead | ISocketEvent::eWrite);

    rig.report(ISocketEvent::eWrite);
    // The mixed report gives the output listener only write and the user only read, the one event
    // it asked for; the exception event reaches neither.
    rig.report(ISocketEvent::eWrite | ISocketEvent::eRead | ISocketEvent::eException);

    EXPECT_THAT(output.heard, ElementsAre(ISocketEvent::eWrite, ISocketEvent::eWrite));
    EXPECT_THAT(rig.user.heard, ElementsAre(ISocketEvent::eRead));

    // Clearing the output listener registers again with read alone, and a later write report
    // reaches nobody new.
    ASSERT_EQ(rig.monitor->setOutputListener(nullptr).getCode(), QDError::eNoError);
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead);
    rig.report(ISocketEvent::eWrite);
    EXPECT_EQ(output.heard.size(), 2u);
}

TEST(JWebSocketMonitorTest, UserWhoAskedForWriteReadinessHearsItAfterTheOutputListener) {
    JWebSocketOutputRig rig;
    JRecordingSocketUser output;
    // When the user asked for write too, one write report reaches both, the output listener first.
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eWrite).getCode(), QDError::eNoError);
    ASSERT_EQ(rig.monitor->setOutputListener(&output).getCode(), QDError::eNoError);
    rig.report(ISocketEvent::eWrite);
    EXPECT_THAT(output.heard, ElementsAre(ISocketEvent::eWrite));
    EXPECT_THAT(rig.user.heard, ElementsAre(ISocketEvent::eWrite));
}

TEST(JWebSocketMonitorTest, OutputListenerSetWhileIdleIsRegisteredWithTheNextStart) {
    JWebSocketOutputRig rig;
    JRecordingSocketUser output;
    // While idle, setOutputListener only stores the listener; the registration waits for monitor.
    ASSERT_EQ(rig.monitor->setOutputListener(&output).getCode(), QDError::eNoError);
    EXPECT_THAT(rig.lower->registrations(), IsEmpty());
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead | ISocketEvent::eWrite);
}

TEST(JWebSocketMonitorTest, NoEventsStopTimerAndRegistrationAndMonitoringAgainRestartsBoth) {
    JWebSocketOutputRig rig;
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    rig.pass(kMonitorInterval - 1);
    // No events sends the monitor back to idle: the withdrawal below carries zero events and no
    // listener, and the timer, one millisecond from firing, never fires.
    ASSERT_EQ(rig.startMonitoring(0).getCode(), QDError::eNoError);
    const JRegistration withdrawn = rig.lower->registration();
    EXPECT_EQ(withdrawn.events, 0u);
    EXPECT_EQ(withdrawn.listener, nullptr);
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);

    // Monitoring again arms a fresh timer, so a full interval from here brings the ping.
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    EXPECT_EQ(rig.lower->registration().events, ISocketEvent::eRead);
    rig.pass(kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
}

TEST(JWebSocketMonitorTest, RefusedRegistrationLeavesTheMonitorIdle) {
    JWebSocketOutputRig rig;
    // The layer below refuses; monitor appends its own text and clears scheduler, events and
    // listener, so no timer fires and no event is passed on.
    rig.lower->failMonitoring(QDError::eBusy);
    const QDResult refused = rig.startMonitoring(ISocketEvent::eRead);
    EXPECT_EQ(refused.getCode(), QDError::eBusy);
    EXPECT_THAT(refused.getText(), StartsWith("scripted monitoring failure\n\tError occurred at , "
                                              "jwebsocketmonitor.cpp:"));
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
    // The stored listener was cleared, so this report reaches no user.
    rig.report(ISocketEvent::eRead);
    EXPECT_THAT(rig.user.heard, IsEmpty());
}

TEST(JWebSocketMonitorTest, StoppedTimerWaitsForTheNextRestart) {
    JWebSocketOutputRig rig;
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    // Disarms the timer but keeps the registration, so monitoring goes on without pings.
    rig.monitor->stopKeepAliveTimer();
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);

    // The restart arms a full interval from now.
    ASSERT_EQ(rig.monitor->restartKeepAliveTimer().getCode(), QDError::eNoError);
    rig.pass(kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
}

TEST(JWebSocketMonitorTest, MonitorDestroyedWhileMonitoringWithdrawsItsRegistrationAndTimer) {
    JWebSocketOutputRig rig;
    // Made outside the rig so that dropping its only shared pointer destroys it.
    auto monitor = std::make_shared<JWebSocketMonitor>(rig.agent);
    monitor->setNext(rig.lower);
    ASSERT_EQ(monitor->monitor(&rig.scheduler, ISocketEvent::eRead, &rig.user).getCode(), QDError::eNoError);

    // The destructor's stop withdraws below on the same scheduler with zero events and cancels the
    // timer.
    monitor.reset();

    const JRegistration withdrawn = rig.lower->registration();
    EXPECT_EQ(withdrawn.scheduler, &rig.scheduler);
    EXPECT_EQ(withdrawn.events, 0u);
    rig.pass(10 * kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
}

TEST(JWebSocketMonitorTest, MonitoringOnAnotherSchedulerLeavesTheFirst) {
    JWebSocketOutputRig rig;
    jscheduler::JScheduler other(rig.clock);
    ASSERT_EQ(rig.startMonitoring(ISocketEvent::eRead).getCode(), QDError::eNoError);
    // Switching schedulers withdraws on the old one first, giving three registrations: the start,
    // the withdrawal and the new start.
    ASSERT_EQ(rig.monitor->monitor(&other, ISocketEvent::eRead, &rig.user).getCode(), QDError::eNoError);

    const std::vector<JRegistration>& registrations = rig.lower->registrations();
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_EQ(registrations[1].scheduler, &rig.scheduler);
    EXPECT_EQ(registrations[1].events, 0u);
    EXPECT_EQ(registrations[2].scheduler, &other);
    // The rig's scheduler no longer holds the timer; the ping comes only when the other scheduler
    // runs.
    rig.pass(kMonitorInterval);
    EXPECT_EQ(rig.agent->pingsSent(), 0);
    other.runOnce(0);
    EXPECT_EQ(rig.agent->pingsSent(), 1);
    // Returns the monitor to idle, cancelling its timer on the local scheduler before that
    // scheduler goes out of scope.
    ASSERT_EQ(rig.startMonitoring(0).getCode(), QDError::eNoError);
}

}  // namespace
}  // namespace sockets::jinet
