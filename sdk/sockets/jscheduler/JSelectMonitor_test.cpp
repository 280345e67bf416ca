/*
 * Tests the socket monitor through a real scheduler and loopback socket pairs: each case registers
 * sockets with recording listeners, runs non-waiting passes and checks the reports, which pair a
 * listener's name with the ready bits it got. The cases cover replacing and withdrawing
 * registrations, the 1024-socket capacity and the reuse of freed entries, and descriptors above
 * 1023. They also cover closed sockets and closed throttles, changes made by listeners during a
 * dispatch, listener exceptions, and a connect that completes while watched.
 */
#include "sockets/jscheduler/JSelectMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JStreamThrottle.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/jscheduler/testing/JRecordingIoMonitor.h"
#include "sockets/jscheduler/testing/JRecordingSocketListener.h"
#include "sockets/jscheduler/testing/JSocketTestPeer.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr uint32_t kRead = ISocketEvent::eRead;
constexpr uint32_t kWrite = ISocketEvent::eWrite;

using RecordingSocketListener = JRecordingSocketListener;

class JSelectMonitorTest : public ::testing::Test {
protected:
    // Logs are captured in every case so the exception case can read the error records.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // One pass that does not wait: a socket ready before it is reported in it.
    void pass() { scheduler.runOnce(0); }

    // A pair whose client has bytes waiting.
    JLoopbackPair readablePair() {
        JLoopbackPair pair = JLoopback::connect();
        JLoopback::writeAll(*pair.server, "ping");
        // Waiting until all four bytes arrived makes the client readable before the first pass, so
        // a non-waiting pass reports it.
        JLoopback::waitForBytes(*pair.client, 4);
        return pair;
    }

    QDLogCapture log;
    JScheduler scheduler;
    std::vector<std::string> reports;
};

TEST_F(JSelectMonitorTest, ReadableAndWritableSocketIsReportedOnceWithBoth) {
    const JLoopbackPair pair = readablePair();
    RecordingSocketListener listener(reports, "client");
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead | kWrite, &listener).getCode(), 2000u);
    pass();
    // Both directions are ready at once and come in one call; 3 is the read bits (2) and the write
    // bits (1) seen alone in other cases.
    EXPECT_THAT(reports, ElementsAre("client 3"));

    // Registering again with read only changes the same entry, so the next report drops the write
    // bit.
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);
    pass();
    EXPECT_THAT(reports, ElementsAre("client 3", "client 2"));
}

TEST_F(JSelectMonitorTest, SecondRegistrationReplacesEventsAndListener) {
    const JLoopbackPair pair = JLoopback::connect();
    RecordingSocketListener first(reports, "first");
    RecordingSocketListener second(reports, "second");
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &first).getCode(), 2000u);
    ASSERT_EQ(pair.client->monitor(&scheduler, kWrite, &second).getCode(), 2000u);
    pass();
    // Only the second listener hears, with write alone: no bytes were sent, so the client is
    // writable but not readable.
    EXPECT_THAT(reports, ElementsAre("second 1"));
}

TEST_F(JSelectMonitorTest, NoEventsOrNoListenerWithdraws) {
    const JLoopbackPair pair = JLoopback::connect();
    RecordingSocketListener listener(reports, "client");
    // Withdrawing a socket that was never watched still succeeds.
    EXPECT_EQ(pair.client->monitor(&scheduler, 0, &listener).getCode(), 2000u) << "not watched yet";

    ASSERT_EQ(pair.client->monitor(&scheduler, kWrite, &listener).getCode(), 2000u);
    ASSERT_EQ(pair.client->monitor(&scheduler, 0, &listener).getCode(), 2000u);
    pass();
    ASSERT_EQ(pair.client->monitor(&scheduler, kWrite, &listener).getCode(), 2000u);
    // A null listener withdraws just as zero events do.
    ASSERT_EQ(pair.client->monitor(&scheduler, kWrite, nullptr).getCode(), 2000u);
    pass();
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(JSelectMonitorTest, NullSocketIsRefused) {
    RecordingSocketListener listener(reports, "none");
    // The parameter check refuses a null socket before the table is looked at.
    EXPECT_EQ(scheduler.monitorSocket(nullptr, kRead, &listener).getCode(), 2005u);
}

// 1024 real descriptors watched at once, beside the scheduler's own.
TEST_F(JSelectMonitorTest, TableHoldsAtMost1024SocketsAndReusesFreedEntries) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Room for 1024 table sockets plus the loopback pair and the scheduler's own descriptors.
    constexpr rlim_t kNeeded = 1200;
    if (saved.rlim_max < kNeeded) {
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << kNeeded;
    }
    rlimit raised = saved;
    raised.rlim_cur = std::max(saved.rlim_cur, kNeeded);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

    RecordingSocketListener listener(reports, "idle");
    std::vector<JSocketPtr> sockets;
    for (size_t index = 0; index < JSelectMonitor::kMaxSockets; ++index) {
        sockets.push_back(std::make_shared<JSocket>());
        ASSERT_EQ(sockets.back()->createIPv4(false).getCode(), 2000u);
        // These sockets are never connected, so they never become readable and the idle listener
        // stays silent.
        ASSERT_EQ(sockets.back()->monitor(&scheduler, kRead, &listener).getCode(), 2000u) << index;
    }
    pass();

    const JLoopbackPair pair = readablePair();
    RecordingSocketListener late(reports, "late");
    // The table is full and this client has no entry, so it is refused with the busy code.
    const QDResult refused = pair.client->monitor(&scheduler, kRead, &late);
    EXPECT_EQ(refused.getCode(), 2012u);
    // Through the socket the message is followed by where the error was returned, while
    // monitorSocket called directly gives the message alone.
    EXPECT_THAT(
        refused.getText(),
        StartsWith("No more sockets can be monitored\n\tError returned at , jsocketterminalfilter.cpp:"));
    EXPECT_EQ(scheduler.monitorSocket(pair.client, kRead, &late).getText(),
              std::string("No more sockets can be monitored"));
    // Changing a socket that already has an entry needs no free entry, so it succeeds even when
    // the table is full.
    EXPECT_EQ(sockets[0]->monitor(&scheduler, kRead | kWrite, &listener).getCode(), 2000u)
        << "a socket watched already is only changed";

    // Freeing one entry makes room for exactly the refused client; freeing another afterwards does
    // not disturb it.
    ASSERT_EQ(sockets[500]->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &late).getCode(), 2000u);
    ASSERT_EQ(sockets[0]->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    pass();
    // Only the late client has bytes, and the freed entries are no longer polled.
    EXPECT_THAT(reports, ElementsAre("late 2"));

    sockets.clear();
    ASSERT_EQ(pair.client->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST_F(JSelectMonitorTest, DescriptorAbove1023IsWatchedSafely) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // 1500 lies past FD_SETSIZE (1024 on common systems), where a select-based wait could not
    // reach; poll has no such bound.
    constexpr int kHigh = 1500;
    if (saved.rlim_max <= static_cast<rlim_t>(kHigh)) {
        GTEST_SKIP() << "descriptor " << kHigh << " is beyond the limit";
    }
    rlimit raised = saved;
    raised.rlim_cur = std::max(saved.rlim_cur, static_cast<rlim_t>(kHigh + 1));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

    const JLoopbackPair high = JLoopback::connect();
    // The connection is copied to descriptor 1500 and the old descriptor is closed, then the
    // socket object is pointed at the new number.
    ASSERT_EQ(dup2(high.client->getDescriptor(), kHigh), kHigh);
    ::close(high.client->getDescriptor());
    JSocketTestPeer::moveDescriptor(*high.client, kHigh);
    // A second pair keeps a low descriptor in the same wait beside the high one.
    const JLoopbackPair low = JLoopback::connect();

    RecordingSocketListener highListener(reports, "high");
    RecordingSocketListener lowListener(reports, "low");
    ASSERT_EQ(high.client->monitor(&scheduler, kRead, &highListener).getCode(), 2000u);
    ASSERT_EQ(low.client->monitor(&scheduler, kRead, &lowListener).getCode(), 2000u);
    pass();
    // Nothing has been written yet, so neither socket reports.
    EXPECT_THAT(reports, IsEmpty());

    JLoopback::writeAll(*high.server, "x");
    JLoopback::waitForBytes(*high.client, 1);
    pass();
    EXPECT_THAT(reports, ElementsAre("high 2"));
    uint8_t byte = 0;
    uint64_t got = 0;
    // The byte arrives through descriptor 1500, so the high descriptor is the live connection.
    ASSERT_EQ(high.client->read(&byte, 1, &got).getCode(), 2000u);
    EXPECT_EQ(byte, 'x');

    ASSERT_EQ(high.client->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    ASSERT_EQ(low.client->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    high.client->close();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST_F(JSelectMonitorTest, ClosedSocketIsLeftOut) {
    const JLoopbackPair closed = readablePair();
    const JLoopbackPair open = readablePair();
    RecordingSocketListener closedListener(reports, "closed");
    RecordingSocketListener openListener(reports, "open");
    ASSERT_EQ(closed.client->monitor(&scheduler, kRead | kWrite, &closedListener).getCode(), 2000u);
    ASSERT_EQ(open.client->monitor(&scheduler, kRead, &openListener).getCode(), 2000u);
    // After close the socket has no descriptor, so collect skips its entry although it is still
    // registered for read and write.
    closed.client->close();
    pass();
    EXPECT_THAT(reports, ElementsAre("open 2"));
}

TEST_F(JSelectMonitorTest, ListenerWithdrawingASocketNotYetVisitedStopsItsReport) {
    const JLoopbackPair first = readablePair();
    const JLoopbackPair second = readablePair();
    RecordingSocketListener secondListener(reports, "second");
    // The first entry is reported first in table order; withdrawing the second clears its ready
    // bits before its turn, so it is not reported.
    RecordingSocketListener firstListener(reports, "first", [&](const JSocketPtr&, uint32_t) {
        EXPECT_EQ(second.client->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    });
    ASSERT_EQ(first.client->monitor(&scheduler, kRead, &firstListener).getCode(), 2000u);
    ASSERT_EQ(second.client->monitor(&scheduler, kRead, &secondListener).getCode(), 2000u);
    pass();
    EXPECT_THAT(reports, ElementsAre("first 2"));
}

TEST_F(JSelectMonitorTest, SocketRegisteredDuringADispatchWaitsForTheNextPass) {
    const JLoopbackPair first = readablePair();
    const JLoopbackPair added = readablePair();
    RecordingSocketListener addedListener(reports, "added");
    RecordingSocketListener firstListener(reports, "first", [&](const JSocketPtr& socket, uint32_t) {
        // Withdrawing its own socket frees the first entry, and the added client takes it with
        // ready at 0, so it is only reported in the next pass.
        EXPECT_EQ(socket->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
        EXPECT_EQ(added.client->monitor(&scheduler, kRead, &addedListener).getCode(), 2000u);
    });
    ASSERT_EQ(first.client->monitor(&scheduler, kRead, &firstListener).getCode(), 2000u);
    pass();
    EXPECT_THAT(reports, ElementsAre("first 2"));
    pass();
    EXPECT_THAT(reports, ElementsAre("first 2", "added 2"));
}

TEST_F(JSelectMonitorTest, SocketWithdrawnByItsListenerLivesUntilTheCallReturns) {
    JLoopbackPair pair = readablePair();
    // A weak reference follows the socket's lifetime without keeping it alive.
    std::weak_ptr<JSocket> watched = pair.client;
    RecordingSocketListener listener(reports, "client", [&](const JSocketPtr& socket, uint32_t) {
        EXPECT_EQ(socket->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
        // The monitor's entry has dropped the socket, but report's local copy keeps it alive for
        // the rest of the call.
        EXPECT_FALSE(watched.expired());
        uint8_t bytes[8];
        uint64_t got = 0;
        EXPECT_EQ(socket->read(bytes, sizeof bytes, &got).getCode(), 2000u);
        EXPECT_EQ(got, 4u);
    });
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);
    pair.client.reset();
    ASSERT_FALSE(watched.expired()) << "the monitor holds the socket";
    pass();
    EXPECT_THAT(reports, ElementsAre("client 2"));
    // Once report returned, its copy was the last reference, so the socket is gone.
    EXPECT_TRUE(watched.expired());
}

TEST_F(JSelectMonitorTest, ClosedThrottleKeepsItsDirectionUnwatched) {
    const JLoopbackPair pair = readablePair();
    const auto throttle = std::make_shared<JStreamThrottle>();
    pair.client->setInputThrottle(throttle);
    RecordingSocketListener listener(reports, "client");
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead | kWrite, &listener).getCode(), 2000u);
    pass();
    // Only write is reported although bytes wait: the new throttle keeps read out of the wait.
    EXPECT_THAT(reports, ElementsAre("client 1"));

    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);
    reports.clear();
    // Nothing to watch: the pass waits its whole poll interval, with no report.
    scheduler.runOnce(10);
    EXPECT_THAT(reports, IsEmpty());

    // With a quota the throttle lets read be watched again, and the waiting bytes are reported.
    throttle->setQuota(1000);
    pass();
    EXPECT_THAT(reports, ElementsAre("client 2"));
}

TEST_F(JSelectMonitorTest, ListenerRaisingAnExceptionLosesItsRegistration) {
    const JLoopbackPair pair = readablePair();
    RecordingSocketListener listener(
        reports, "client", [](const JSocketPtr&, uint32_t) { throw std::runtime_error("listener broke"); });
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);
    pass();
    // The bytes are still unread, yet this pass adds no report, which shows the registration was
    // dropped.
    pass();
    EXPECT_THAT(reports, ElementsAre("client 2"));
    std::vector<std::string> errors;
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.level == QDLogLevel::eError) {
            errors.push_back(record.message);
        }
    }
    EXPECT_THAT(errors, ElementsAre("Socket listener ended by an exception and was dropped: listener broke"));
}

TEST_F(JSelectMonitorTest, ListenerWorkRunsInTheSamePass) {
    const JLoopbackPair pair = readablePair();
    std::vector<std::string> order;
    RecordingSocketListener listener(reports, "client", [&](const JSocketPtr& socket, uint32_t) {
        order.push_back("socket");
        EXPECT_EQ(socket->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
        // Both tasks are added during the dispatch and still run in the same non-waiting pass, the
        // timed one first.
        scheduler.scheduleTask(JLambdaTask::make([&](IScheduler*) { order.push_back("timed"); }), 0);
        scheduler.postTask(JLambdaTask::make([&](IScheduler*) { order.push_back("posted"); }));
    });
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);
    pass();
    EXPECT_THAT(order, ElementsAre("socket", "timed", "posted"));
}

// A connect that timed out completes later: the monitor lets the socket check it (and tell its I/O
// monitor) before the listener hears that the socket is writable.
TEST_F(JSelectMonitorTest, PendingConnectIsCheckedBeforeTheListenerHears) {
    const JSocketPtr listener = JLoopback::listen(0);
    const JSocketAddress target = JLoopback::addressOf(*listener);
    std::vector<JSocketPtr> waiting;
    const auto ioMonitor = std::make_shared<JRecordingIoMonitor>();
    QDResult connected;
    // Connects that do not wait are made until one does not complete at once and stays pending; at
    // most 16 are tried.
    do {
        ASSERT_LT(waiting.size(), 16u) << "the backlog never filled";
        waiting.push_back(std::make_shared<JSocket>());
        waiting.back()->setIoMonitor(ioMonitor);
        ASSERT_EQ(waiting.back()->createIPv4(true).getCode(), 2000u);
        connected = waiting.back()->connect(target, JSocket::kNoWait);
    } while (connected.getCode() == 2000u);
    ASSERT_EQ(connected.getCode(), 2024u);
    const JSocketPtr pending = waiting.back();
    ASSERT_TRUE(pending->isConnectPending());

    RecordingSocketListener connectListener(reports, "connect", [&](const JSocketPtr& socket, uint32_t) {
        EXPECT_FALSE(socket->isConnectPending());
        // The I/O monitor already recorded the connect, so the pending connect was checked before
        // this call.
        EXPECT_EQ(ioMonitor->events.back(), "connected");
        EXPECT_EQ(socket->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
    });
    ASSERT_EQ(pending->monitor(&scheduler, kWrite | ISocketEvent::eException, &connectListener).getCode(),
              2000u);
    // Room in the queue: the connect completes when its request is sent again. The queue grows instead
    // of giving up the connection it holds: the one place freed could go to a connection of another
    // program (sent to a port it let go of, which the listener took), and the system would drop the
    // retries of the pending connect until it gave the connect up.
    ASSERT_EQ(listener->listen(SOMAXCONN).getCode(), 2000u);
    while (reports.empty()) {
        // Each pass waits a bounded time for the retried connect to finish.
        scheduler.runOnce(kLoopbackPatienceMs);
    }
    // 1 is the write bit alone: the connect finished and no exception was reported.
    EXPECT_THAT(reports, ElementsAre("connect 1"));
}

}  // namespace
}  // namespace sockets::jscheduler
