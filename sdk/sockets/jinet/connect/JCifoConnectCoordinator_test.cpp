/*
 * Table-driven tests of the coordinator's staggered connects on a fake clock. Each case scripts
 * per-host outcomes in the compiler and starts the coordinator with a first index and an overall
 * time-out. The clock then runs well past the end, and the test compares when each address was
 * started and what the listener was told, plus an optional log line and the start of the failure
 * text. After each case, and in the cancellation test, fresh permit holders are granted at once,
 * showing that the run gave back its permit or withdrew its request.
 */
#include "sockets/jinet/connect/JCifoConnectCoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/testing/JFailureLines.h"
#include "sockets/jinet/connect/testing/JRecordingConnectionListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/utility/testing/JPermitHolder.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JConnectReport;
using testing::JStageScript;
using testing::JStageStart;
using Outcome = JStageScript::Outcome;

// Never reports, so its attempt neither wins nor fails the run.
constexpr JStageScript kHang{Outcome::kHang, 0, 0};
JStageScript connectAfter(uint32_t ms) {
    return {Outcome::kConnect, ms, 0};
}
// Fails ms after its attempt starts; the default code is the one the failing rows expect in their
// final report.
JStageScript failAfter(uint32_t ms, QDResultCode code = 4002) {
    return {Outcome::kFail, ms, code};
}

struct CifoCase {
    const char* name;
    std::vector<std::pair<std::string, JStageScript>> addresses;
    uint32_t firstIndex;
    uint32_t timeoutMs;
    // When set, two test holders take both connect permits before the run starts.
    bool permitsHeldElsewhere;
    std::vector<JStageStart> starts;
    std::vector<JConnectReport> reports;
    const char* logLine;  // a line the run must write; null: none checked
    const char* failure;  // how the last step of the failure reported reads; null: none
};

// One run's world: a scheduler on a fake clock, a configuration with its connect semaphore, the
// scripted compiler and a coordinator reporting to a recording listener.
struct CifoRig {
    // The listener is registered both as listener and as advisory listener, which is why the rows
    // expect an advised report before each final one; the prefix starts the expected log lines.
    CifoRig() {
        EXPECT_EQ(JCifoConnectCoordinator::create(coordinator).getCode(), 2000u);
        spec->port = 8080;
        coordinator->setSpec(spec);
        coordinator->setConfig(&config);
        coordinator->setSpecCompiler(&compiler);
        coordinator->setListener(&listener);
        coordinator->setAdvisoryListener(&listener);
        coordinator->setLogPrefix("cifo");
    }
    // Cancelling here keeps a run that is still going from firing into members already destroyed.
    ~CifoRig() { coordinator->cancel(); }

    void runFor(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }

    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};  // first: the others withdraw from it as they go
    JInetConfig config;
    testing::JScriptedConnectCompiler compiler{clock};
    testing::JRecordingConnectionListener listener{clock};
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    std::shared_ptr<JCifoConnectCoordinator> coordinator;
};

// Every address carries the same numeric value; the compiler tells them apart by host name alone.
JAddressPtr makeAddress(const std::string& host) {
    return std::make_shared<JAddress>(nullptr, QDString(host.c_str()), 0x7F000001u, jscheduler::IPV6{});
}

// Matches whole messages only, not prefixes.
bool logged(const QDLogCapture& log, const std::string& message) {
    const std::vector<std::string> messages = log.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(JCifoConnectCoordinatorTest, RunsPerTheTimingTable) {
    const std::vector<CifoCase> cases = {
        {"three slow addresses: attempts at 0, 4000 and 5000 ms; the third wins",
         {{"a.test", kHang}, {"b.test", kHang}, {"c.test", connectAfter(100)}},
         0,
         30000,
         false,
         {{"a.test", 0}, {"b.test", 4000}, {"c.test", 5000}},
         {{"advised connected", 0, 2, 5100}, {"connected", 0, 2, 5100}},
         nullptr,
         nullptr},
        {"attempt 0 failing at 500 ms: attempt 1 still waits for the fourth tick",
         {{"a.test", failAfter(500)}, {"b.test", connectAfter(10)}},
         0,
         30000,
         false,
         {{"a.test", 0}, {"b.test", 4000}},
         {{"advised connected", 0, 1, 4010}, {"connected", 0, 1, 4010}},
         nullptr,
         nullptr},
        {"4005 ends the run at once with the attempt's index while another runs",
         {{"a.test", kHang}, {"b.test", failAfter(100, 4005)}, {"c.test", kHang}},
         0,
         30000,
         false,
         {{"a.test", 0}, {"b.test", 4000}},
         {{"failed", 4005, 1, 4100}},
         nullptr,
         "scripted failure at "},
        {"a single failing address is reported at 5000 ms, not before",
         {{"a.test", failAfter(0)}},
         0,
         30000,
         false,
         {{"a.test", 0}},
         {{"advised failed", 0, -1, 5000}, {"failed", 4002, -1, 5000}},
         "cifo: Connect failed",
         "Connection failed at "},
        {"every address failed after the minimum: reported when the last fails",
         {{"a.test", failAfter(100)}, {"b.test", failAfter(2000)}},
         0,
         30000,
         false,
         {{"a.test", 0}, {"b.test", 4000}},
         {{"advised failed", 0, -1, 6000}, {"failed", 4002, -1, 6000}},
         "cifo: Connect failed",
         "Connection failed at "},
        {"an empty list ends with the run's time-out",
         {},
         0,
         8000,
         false,
         {},
         {{"advised failed", 0, -1, 8000}, {"failed", 2024, -1, 8000}},
         "cifo: Connect timeout",
         "Connection failed, error (2024) "},
        {"both permits held elsewhere: too many connects",
         {{"a.test", connectAfter(0)}, {"b.test", connectAfter(0)}},
         0,
         3000,
         true,
         {},
         {{"advised failed", 0, -1, 3000}, {"failed", 2024, -1, 3000}},
         "cifo: Too many connects",
         "Connection failed, error (2024) "},
        {"indices are offset by the first index",
         {{"a.test", failAfter(0)}, {"b.test", connectAfter(10)}},
         7,
         30000,
         false,
         {{"a.test", 0}, {"b.test", 4000}},
         {{"advised connected", 0, 8, 4010}, {"connected", 0, 8, 4010}},
         nullptr,
         nullptr},
    };
    for (const CifoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, attached before the rig is built so every line of this run is
        // caught.
        QDLogCapture log;
        ASSERT_TRUE(log.attach());
        // A new rig per case gives a fresh clock, semaphore and coordinator, so no permit or timer
        // carries over between rows.
        CifoRig rig;
        std::vector<JAddressPtr> addresses;
        for (const auto& [host, script] : c.addresses) {
            rig.compiler.script(host, script);
            addresses.push_back(makeAddress(host));
        }
        std::unique_ptr<testing::JPermitHolder> first;
        std::unique_ptr<testing::JPermitHolder> second;
        if (c.permitsHeldElsewhere) {
            // The holders are made on the rig's scheduler before start, so the coordinator's
            // permit request has to wait behind them.
            first =
                std::make_unique<testing::JPermitHolder>(rig.config.getConnectSemaphore(), &rig.scheduler);
            second =
                std::make_unique<testing::JPermitHolder>(rig.config.getConnectSemaphore(), &rig.scheduler);
        }
        rig.coordinator->setAddresses(addresses, c.firstIndex);
        rig.coordinator->start(&rig.scheduler, c.timeoutMs);
        // Well past the run's end: a second report would show.
        rig.runFor(c.timeoutMs + 2000);
        EXPECT_EQ(rig.compiler.starts(), c.starts);
        EXPECT_EQ(rig.listener.reports(), c.reports);
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logged(log, c.logLine));
        }
        if (c.failure != nullptr) {
            // What the HTTP fail-over coordinator hands its owner: "Connection failed", a refusal its own
            // text.
            const QDResult failure = rig.coordinator->getFailure(c.reports.back().code);
            EXPECT_EQ(testing::lastLineOf(failure).rfind(c.failure, 0), 0u) << failure.getText();
        }
        // However the run ended, its permit came back or its request was withdrawn: with the other
        // holders gone, two fresh ones are granted at once.
        first.reset();
        second.reset();
        testing::JPermitHolder one(rig.config.getConnectSemaphore(), &rig.scheduler);
        testing::JPermitHolder two(rig.config.getConnectSemaphore(), &rig.scheduler);
        EXPECT_TRUE(one.granted);
        EXPECT_TRUE(two.granted);
    }
}

// Both permits are held before start; the run is cancelled 100 ms in and one permit is then freed.
// Running 40000 ms goes past the 30000 ms limit, so even a late time-out report would show.
TEST(JCifoConnectCoordinatorTest, ARunCancelledWhileWaitingForAPermitNeverStarts) {
    CifoRig rig;
    rig.compiler.script("a.test", connectAfter(0));
    rig.compiler.script("b.test", connectAfter(0));
    auto first = std::make_unique<testing::JPermitHolder>(rig.config.getConnectSemaphore(), &rig.scheduler);
    testing::JPermitHolder second(rig.config.getConnectSemaphore(), &rig.scheduler);
    rig.coordinator->setAddresses({makeAddress("a.test"), makeAddress("b.test")}, 0);
    rig.coordinator->start(&rig.scheduler, 30000);
    rig.runFor(100);
    rig.coordinator->cancel();
    // The permit given back now goes to nobody.
    first.reset();
    rig.runFor(40000);
    EXPECT_TRUE(rig.compiler.starts().empty());
    EXPECT_TRUE(rig.listener.reports().empty());
    // The second holder still has its permit, so only one fresh holder can be granted, and only if
    // the cancelled run took none.
    testing::JPermitHolder fresh(rig.config.getConnectSemaphore(), &rig.scheduler);
    EXPECT_TRUE(fresh.granted);
}

}  // namespace
}  // namespace sockets::jinet
