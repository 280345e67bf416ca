/*
 * Drives an HttpsHostManager over fake hosts, a fake clock and a recording listener, and checks
 * after every step which list each host sits in and what was heard. Each case is a table of
 * HostStep rows that HostRig runs in order. A row applies one act, then compares two strings: the
 * joined list names of all hosts, in the order the factory made them, and the joined transcript of
 * that step. The manager shares the rig's scheduler, so timed back-off fires only when a kAdvance
 * row moves the clock and runs the scheduler. The later tests look past the lists: at the calls
 * each fake host recorded, at the provider and scheduler it was handed, and at the aborts of
 * cancelled requests.
 */
#include "comm/http/HttpsHostManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/testing/FakeHttpRequest.h"
#include "comm/http/testing/FakeHttpsManagedHostFactory.h"
#include "comm/http/testing/HttpsHostManagerTestPeer.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace comm::http {
namespace {

using sockets::jscheduler::JFakeSchedulerClock;
using sockets::jscheduler::JScheduler;

// A socket provider that is only handed on.
class UnusedSocketProvider : public sockets::jinet::IHttpsSocketProvider {
public:
    // Returns eNotImplemented whatever it is asked; the tests only check that the manager hands
    // this object on to each host it makes.
    QDResult connectToServer(sockets::jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
                             const sockets::jinet::ISocketConnectListenerPtr& /*listener*/,
                             sockets::jinet::ISocketConnectorPtr& /*connector*/, int32_t /*index*/) override {
        return QDError::eNotImplemented;
    }
};

// Hears the manager's reports as "idle", "failed" and "lost", in the transcript it shares.
class RecordingHostListener : public IHttpsHostManagerListener {
public:
    // Keeps a reference to the rig's transcript, so that vector must outlive the listener; in
    // HostRig, transcript is declared before listener, so it is built first and destroyed last.
    explicit RecordingHostListener(std::vector<std::string>& transcript) : transcript_(transcript) {}

    // Each report appends one word, in the order the calls happen, so a listener call made while
    // the rig asks the manager comes before the rig's own word, as in "failed wait".
    void onHostIdle() override { transcript_.emplace_back("idle"); }
    void onConnectAttemptFailed() override { transcript_.emplace_back("failed"); }
    void onHostLost() override { transcript_.emplace_back("lost"); }

private:
    std::vector<std::string>& transcript_;
};

// For the host reports, arg is the host's index in the factory's order of making; for kAdvance it
// is milliseconds; the other acts ignore it.
enum class Act {
    kExchange,       // ask to serve an exchange and, when it can, assign a new one: "serve" or "wait"
    kDownload,       // the same for a download
    kConnected,      // host arg reports...
    kConnectFailed,  //
    kDone,           //
    kClosing,        //
    kIdleClosed,     //
    kAborted,        //
    kWatchFails,     // host arg cannot watch its idle connection from now on
    kHeard,          // host arg's idle connection holds something the server sent, unseen by its watch
    kAdvance,        // the clock moves arg ms and the scheduler runs what is due
    // The manager shuts down; arg is ignored.
    kShutdown,
};

// lists and heard are compared exactly as space-joined strings: "" means no host was made or
// nothing was heard, and "-" marks a host that no list holds.
struct HostStep {
    Act act;
    uint32_t arg;
    const char* lists;  // the list of each host made so far, in order of making
    const char* heard;  // the listener's calls and the manager's answers during the step
};

struct HostCase {
    const char* name;
    std::vector<HostStep> steps;
};

// A manager on a scheduler of its own, driven by a fake clock, over fake hosts.
struct HostRig {
    // Performs one act. For kExchange and kDownload it asks the manager first and assigns a fresh
    // request only on a yes, expecting that assignment to succeed.
    void apply(const HostStep& step) {
        switch (step.act) {
            case Act::kExchange:
            case Act::kDownload: {
                const bool exchange = step.act == Act::kExchange;
                const auto request = std::make_shared<FakeHttpRequest>();
                const bool serves = exchange ? manager->canServeExchange() : manager->canServeDownload();
                if (serves) {
                    EXPECT_TRUE(exchange ? manager->assignExchange(request)
                                         : manager->assignDownload(request));
                }
                // Appended after the manager calls, so whatever the listener heard during them
                // comes first in the step's transcript.
                transcript.emplace_back(serves ? "serve" : "wait");
                break;
            }
            case Act::kConnected:
                factory->host(step.arg)->reportConnected();
                break;
            case Act::kConnectFailed:
                factory->host(step.arg)->reportConnectFailed();
                break;
            case Act::kDone:
                factory->host(step.arg)->reportRequestDone();
                break;
            case Act::kClosing:
                factory->host(step.arg)->reportClosing();
                break;
            case Act::kIdleClosed:
                factory->host(step.arg)->reportIdleClosed();
                break;
            case Act::kAborted:
                factory->host(step.arg)->reportRequestAborted();
                break;
            case Act::kWatchFails:
                factory->host(step.arg)->failWatches();
                break;
            case Act::kHeard:
                factory->host(step.arg)->hearWhileIdle();
                break;
            case Act::kAdvance:
                // Moves the fake clock, then runs the scheduler so timers now due fire within this
                // same step; a 2000 ms delay is probed as 1999 then 1 to show the exact edge.
                clock->advance(step.arg);
                scheduler.runOnce(0);
                break;
            case Act::kShutdown:
                manager->shutdown();
                break;
        }
    }

    // Runs the steps, checking the lists and the transcript after each.
    void run(const std::vector<HostStep>& steps) {
        for (size_t index = 0; index < steps.size(); ++index) {
            // Counts steps from 1 in the failure message; the transcript is cleared just below so
            // heard holds only this step's words.
            SCOPED_TRACE("step " + std::to_string(index + 1));
            transcript.clear();
            apply(steps[index]);
            EXPECT_EQ(lists(), steps[index].lists);
            EXPECT_EQ(join(transcript), steps[index].heard);
        }
    }

    // Covers every host the factory ever made, including those the manager dropped, so "-" entries
    // pile up as hosts fail, close or are lost.
    std::string lists() {
        std::vector<std::string> names;
        for (const FakeHttpsManagedHostPtr& host : factory->hosts()) {
            names.emplace_back(HttpsHostManagerTestPeer::listOf(*manager, host.get()));
        }
        return join(names);
    }

    // Single spaces and no leading one: {"idle", "-"} gives "idle -", and an empty vector gives
    // "".
    static std::string join(const std::vector<std::string>& words) {
        std::string joined;
        for (const std::string& word : words) {
            joined += (joined.empty() ? "" : " ") + word;
        }
        return joined;
    }

    // Members are built in declaration order, so clock, scheduler, transcript, listener, factory
    // and provider all exist before the manager takes them (the scheduler as a raw pointer), and
    // the manager is destroyed first.
    const std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    JScheduler scheduler{clock};
    std::vector<std::string> transcript;
    const std::shared_ptr<RecordingHostListener> listener =
        std::make_shared<RecordingHostListener>(transcript);
    const FakeHttpsManagedHostFactoryPtr factory = std::make_shared<FakeHttpsManagedHostFactory>();
    const sockets::jinet::IHttpsSocketProviderPtr provider = std::make_shared<UnusedSocketProvider>();
    const HttpsHostManagerPtr manager =
        std::make_shared<HttpsHostManager>(factory, provider, &scheduler, listener);
};

TEST(HttpsHostManagerTest, EventsMoveHostsBetweenTheListsAndReachTheAgent) {
    // Host indexes in a case follow the order of making: a host that failed or closed is never
    // reused; a new host takes the next index. In the back-off case the first replacement waits
    // 2000 ms (1999 leaves it waiting, 1 more starts it connecting), the next 4000, then 8000.
    // Once host 3 connects, the next failure waits 2000 again.
    const HostCase cases[] = {
        {"the first request opens a host and is served once it connects",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kExchange, 0, "exchange", "serve"},
          {Act::kDone, 0, "idle", "idle"}}},
        {"a second exchange opens a second connection, a third waits for one of them",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kExchange, 0, "exchange", "serve"},
          {Act::kExchange, 0, "exchange connecting", "wait"},
          {Act::kConnected, 1, "exchange idle", "idle"},
          {Act::kExchange, 0, "exchange exchange", "serve"},
          {Act::kExchange, 0, "exchange exchange", "wait"},
          {Act::kDone, 1, "exchange idle", "idle"},
          {Act::kExchange, 0, "exchange exchange", "serve"}}},
        {"a download waits while another runs, even beside an idle host",
         {{Act::kDownload, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kDownload, 0, "download", "serve"},
          {Act::kExchange, 0, "download connecting", "wait"},
          {Act::kConnected, 1, "download idle", "idle"},
          {Act::kDownload, 0, "download idle", "wait"},
          {Act::kDone, 0, "idle idle", "idle"},
          {Act::kDownload, 0, "idle download", "serve"}}},
        {"a busy host that goes is reported lost, an idle one leaves quietly",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kExchange, 0, "exchange", "serve"},
          {Act::kClosing, 0, "-", "lost"},
          {Act::kDownload, 0, "- connecting", "wait"},
          {Act::kConnected, 1, "- idle", "idle"},
          {Act::kDownload, 0, "- download", "serve"},
          {Act::kAborted, 1, "- -", "lost"},
          {Act::kExchange, 0, "- - connecting", "wait"},
          {Act::kConnected, 2, "- - idle", "idle"},
          {Act::kIdleClosed, 2, "- - -", ""},
          {Act::kExchange, 0, "- - - connecting", "wait"},
          {Act::kConnected, 3, "- - - idle", "idle"},
          {Act::kClosing, 3, "- - - -", ""},
          // Reports of hosts no list holds change nothing.
          {Act::kConnected, 3, "- - - -", ""},
          {Act::kDone, 3, "- - - -", ""},
          {Act::kAborted, 3, "- - - -", ""}}},
        {"a host that cannot watch its idle connection is neither listed nor offered",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kWatchFails, 0, "connecting", ""},
          {Act::kConnected, 0, "-", ""},
          {Act::kExchange, 0, "- connecting", "wait"},
          {Act::kConnected, 1, "- idle", "idle"},
          {Act::kExchange, 0, "- exchange", "serve"},
          {Act::kWatchFails, 1, "- exchange", ""},
          {Act::kDone, 1, "- -", ""},
          {Act::kExchange, 0, "- - connecting", "wait"}}},
        {"an idle connection that heard anything since its answer is closed instead of handed a request",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kHeard, 0, "idle", ""},
          {Act::kExchange, 0, "- connecting", "wait"},
          {Act::kConnected, 1, "- idle", "idle"},
          {Act::kExchange, 0, "- exchange", "serve"}}},
        {"of two idle connections, the one that heard nothing takes the request",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kExchange, 0, "connecting connecting", "wait"},
          {Act::kConnected, 0, "idle connecting", "idle"},
          {Act::kConnected, 1, "idle idle", "idle"},
          {Act::kHeard, 0, "idle idle", ""},
          {Act::kDownload, 0, "- download", "serve"}}},
        {"the back-off doubles after each failure and a connection resets it",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnectFailed, 0, "-", "failed"},
          {Act::kExchange, 0, "- waiting", "wait"},
          {Act::kAdvance, 1999, "- waiting", ""},
          {Act::kAdvance, 1, "- connecting", ""},
          {Act::kConnectFailed, 1, "- -", "failed"},
          {Act::kExchange, 0, "- - waiting", "wait"},
          {Act::kAdvance, 3999, "- - waiting", ""},
          {Act::kAdvance, 1, "- - connecting", ""},
          {Act::kConnectFailed, 2, "- - -", "failed"},
          {Act::kExchange, 0, "- - - waiting", "wait"},
          {Act::kAdvance, 7999, "- - - waiting", ""},
          {Act::kAdvance, 1, "- - - connecting", ""},
          {Act::kConnected, 3, "- - - idle", "idle"},
          {Act::kExchange, 0, "- - - exchange", "serve"},
          {Act::kExchange, 0, "- - - exchange connecting", "wait"},
          {Act::kConnectFailed, 4, "- - - exchange -", "failed"},
          {Act::kExchange, 0, "- - - exchange - waiting", "wait"},
          {Act::kAdvance, 1999, "- - - exchange - waiting", ""},
          {Act::kAdvance, 1, "- - - exchange - connecting", ""}}},
        {"a failure while the timer runs is passed on and changes no delay",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kExchange, 0, "connecting connecting", "wait"},
          {Act::kConnectFailed, 0, "- connecting", "failed"},
          {Act::kConnectFailed, 1, "- -", "failed"},
          {Act::kExchange, 0, "- - waiting", "wait"},
          {Act::kAdvance, 1999, "- - waiting", ""},
          {Act::kAdvance, 1, "- - connecting", ""}}},
        {"after shutdown nothing is listed, used or reported",
         {{Act::kExchange, 0, "connecting", "wait"},
          {Act::kConnected, 0, "idle", "idle"},
          {Act::kExchange, 0, "exchange", "serve"},
          {Act::kExchange, 0, "exchange connecting", "wait"},
          {Act::kConnectFailed, 1, "exchange -", "failed"},
          {Act::kExchange, 0, "exchange - waiting", "wait"},
          {Act::kShutdown, 0, "- - -", ""},
          {Act::kAdvance, 2000, "- - -", ""},
          {Act::kConnected, 2, "- - -", ""},
          {Act::kDone, 0, "- - -", ""},
          {Act::kConnectFailed, 2, "- - -", ""},
          {Act::kExchange, 0, "- - -", "wait"},
          {Act::kDownload, 0, "- - -", "wait"}}},
    };
    // Each case gets a fresh rig, so indexes restart at 0 and no back-off or list carries over
    // from the case before.
    for (const HostCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HostRig rig;
        rig.run(testCase.steps);
    }
}

// After one connect, serve and done cycle, host 0 holds the rig's provider and scheduler. Its
// calls show the idle watch started on connect, stopped before the assignment and started again
// once the request was done.
TEST(HttpsHostManagerTest, HostsConnectThroughTheProviderAndAreToldWhenTheyIdleAndWork) {
    HostRig rig;
    rig.run({{Act::kExchange, 0, "connecting", "wait"},
             {Act::kConnected, 0, "idle", "idle"},
             {Act::kExchange, 0, "exchange", "serve"},
             {Act::kDone, 0, "idle", "idle"}});
    const FakeHttpsManagedHostPtr host = rig.factory->host(0);
    EXPECT_EQ(host->connectProvider(), rig.provider);
    EXPECT_EQ(host->scheduler(), &rig.scheduler);
    EXPECT_EQ(host->calls(),
              (std::vector<std::string>{"connect", "startIdle", "stopIdle", "assign", "startIdle"}));
}

// Host 0 serves, host 1 failed to connect and host 2 waits on the back-off timer. Shutdown closes
// host 0 and takes its request away, adds nothing to failed host 1, and never asks host 2 to
// connect.
TEST(HttpsHostManagerTest, ShutdownClosesEveryConnectedAndConnectingHostAndDropsTheWaitingOnes) {
    HostRig rig;
    rig.run({{Act::kExchange, 0, "connecting", "wait"},
             {Act::kConnected, 0, "idle", "idle"},
             {Act::kExchange, 0, "exchange", "serve"},
             {Act::kExchange, 0, "exchange connecting", "wait"},
             {Act::kConnectFailed, 1, "exchange -", "failed"},
             {Act::kExchange, 0, "exchange - waiting", "wait"},
             {Act::kShutdown, 0, "- - -", ""}});
    EXPECT_EQ(rig.factory->host(0)->calls().back(), "close");
    EXPECT_EQ(rig.factory->host(1)->calls(), std::vector<std::string>{"connect"});
    EXPECT_TRUE(rig.factory->host(2)->calls().empty());
    EXPECT_EQ(rig.factory->host(0)->getRequest(), nullptr);

    // A second shutdown closes nothing twice; a connecting host is closed as well.
    HostRig connecting;
    connecting.run({{Act::kExchange, 0, "connecting", "wait"},
                    {Act::kShutdown, 0, "-", ""},
                    {Act::kShutdown, 0, "-", ""}});
    // Exactly one close, so the second shutdown did not touch the host again.
    EXPECT_EQ(connecting.factory->host(0)->calls(), (std::vector<std::string>{"connect", "close"}));
}

// With connectFailsAtOnce, host 0 fails inside connect itself, so "failed" is heard before the
// rig's "wait" in the same step. Each pass then finds the manager refusing and the newest host
// waiting. It sees no call at delay minus 1 ms, then exactly one connect at the delay; that
// connect fails at once and leaves the host in no list.
TEST(HttpsHostManagerTest, AFailureInsideConnectStartsTheBackOffWhichStopsGrowingAtThirtySeconds) {
    HostRig rig;
    rig.factory->connectFailsAtOnce = true;
    rig.run({{Act::kExchange, 0, "-", "failed wait"}});
    // The first pass uses the manager's kFirstBackoffMs and each later pass the next listed value:
    // 16000 doubled would be 32000, so the two 30000 entries show the cap holding.
    uint32_t delayMs = HttpsHostManager::kFirstBackoffMs;
    for (const uint32_t nextMs : {4000u, 8000u, 16000u, 30000u, 30000u}) {
        SCOPED_TRACE("after " + std::to_string(delayMs) + " ms");
        rig.transcript.clear();
        EXPECT_FALSE(rig.manager->canServeExchange());
        const FakeHttpsManagedHostPtr host = rig.factory->hosts().back();
        EXPECT_STREQ(HttpsHostManagerTestPeer::listOf(*rig.manager, host.get()), "waiting");
        rig.clock->advance(delayMs - 1);
        rig.scheduler.runOnce(0);
        EXPECT_TRUE(host->calls().empty());
        rig.clock->advance(1);
        rig.scheduler.runOnce(0);
        EXPECT_EQ(host->calls(), std::vector<std::string>{"connect"});
        EXPECT_STREQ(HttpsHostManagerTestPeer::listOf(*rig.manager, host.get()), "-");
        EXPECT_EQ(rig.transcript, std::vector<std::string>{"failed"});
        delayMs = nextMs;
    }
}

// While the factory refuses, no host exists, so lists() is "" and both kinds wait. After the
// factory succeeds again, the next exchange makes host 0, now connecting.
TEST(HttpsHostManagerTest, AHostTheFactoryCannotMakeLeavesNothingBehind) {
    HostRig rig;
    rig.factory->createResult = QDResult(QDError::eNotImplemented);
    rig.run({{Act::kExchange, 0, "", "wait"}, {Act::kDownload, 0, "", "wait"}});
    rig.factory->createResult = QDResult(QDError::eNoError);
    rig.run({{Act::kExchange, 0, "connecting", "wait"}});
}

// With both hosts idle, the exchange and the download go one to each host, as the aborts checked
// below show: download on host 1, exchange on host 0. A cancel reaches only the request a host
// runs, once; after shutdown, a cancel no longer reaches it.
TEST(HttpsHostManagerTest, ACancelAbortsTheRequestOnTheHostThatRunsIt) {
    HostRig rig;
    rig.run({{Act::kExchange, 0, "connecting", "wait"},
             {Act::kExchange, 0, "connecting connecting", "wait"},
             {Act::kConnected, 0, "idle connecting", "idle"},
             {Act::kConnected, 1, "idle idle", "idle"}});
    const auto exchange = std::make_shared<FakeHttpRequest>();
    const auto download = std::make_shared<FakeHttpRequest>();
    ASSERT_TRUE(rig.manager->assignExchange(exchange));
    ASSERT_TRUE(rig.manager->assignDownload(download));
    // Never assigned, so cancelling it must change no host and no other request.
    const FakeHttpRequest queued;

    rig.manager->cancelRequest(&queued);
    rig.manager->cancelRequest(download.get());
    EXPECT_EQ(download->aborts(), 1);
    EXPECT_EQ(exchange->aborts(), 0);
    EXPECT_EQ(rig.factory->host(1)->calls().back(), "abort");
    rig.manager->cancelRequest(exchange.get());
    EXPECT_EQ(exchange->aborts(), 1);
    EXPECT_EQ(rig.factory->host(0)->calls().back(), "abort");

    rig.manager->shutdown();
    rig.manager->cancelRequest(exchange.get());
    EXPECT_EQ(exchange->aborts(), 1);
}

}  // namespace
}  // namespace comm::http
