#include "sockets/jinet/connect/JSimpleConnectCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sockets/jinet/connect/testing/JRecordingConnectionListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JConnectReport;
using testing::JStageScript;
using Outcome = JStageScript::Outcome;

struct SimpleCase {
    const char* name;
    JStageScript script;
    std::vector<JConnectReport> reports;
};

TEST(JSimpleConnectCoordinatorTest, ReportsEachOutcomeOnce) {
    const std::vector<SimpleCase> cases = {
        {"connected", {Outcome::kConnect, 300, 0}, {{"connected", 0, 0, 300}}},
        {"a connect failure is 4002 for index 0", {Outcome::kFail, 300, 4002}, {{"failed", 4002, 0, 300}}},
        {"an authentication failure is 4002 too", {Outcome::kFail, 300, 4005}, {{"failed", 4002, 0, 300}}},
        {"a TLS failure is 4002 too", {Outcome::kFail, 300, 4003}, {{"failed", 4002, 0, 300}}},
        {"the run's time-out is 2024, -1", {Outcome::kHang, 0, 0}, {{"failed", 2024, -1, 2000}}},
    };
    for (const SimpleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
        jscheduler::JScheduler scheduler{clock};
        JInetConfig config;
        testing::JScriptedConnectCompiler compiler{clock};
        testing::JRecordingConnectionListener listener{clock};
        compiler.script("a.test", c.script);
        std::shared_ptr<JSimpleConnectCoordinator> coordinator;
        ASSERT_EQ(JSimpleConnectCoordinator::create(coordinator).getCode(), 2000u);
        const auto spec = std::make_shared<JConnectionSpec>();
        spec->port = 8080;
        coordinator->setSpec(spec);
        coordinator->setConfig(&config);
        coordinator->setSpecCompiler(&compiler);
        coordinator->setListener(&listener);
        coordinator->setSocketCreator(config.createTcpSocketCreator(false));
        coordinator->setTarget(
            std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{}));
        coordinator->start(&scheduler, 2000);
        // Past the time-out: a second report would show.
        jscheduler::runFakeMilliseconds(*clock, scheduler, 4000);
        EXPECT_EQ(listener.reports(), c.reports);
        coordinator->cancel();
    }
}

}  // namespace
}  // namespace sockets::jinet
