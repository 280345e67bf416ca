#include "app/agent/RevokeOutcome.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/agent/AuthorizedHttpAgent.h"
#include "app/agent/testing/FakeResult.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace app::agent {
namespace {

// The library runs a revoke to its end after the agent went: its outcome then reaches nothing, and every
// handler goes after its outcome, or when the library refused it.
TEST(RevokeOutcome, ReachesTheAgentWhileTheLinkHoldsAndGoesAfterItsOutcome) {
    platform::mainloop::ManualMainLoop loop;
    auto agent = std::make_unique<AuthorizedHttpAgent>(loop);
    const auto link = std::make_shared<RevokeOutcome::Link>(*agent);
    RevokeOutcome* const heard = RevokeOutcome::make(link, 1);
    RevokeOutcome* const late = RevokeOutcome::make(link, 2);
    RevokeOutcome* const lateFailure = RevokeOutcome::make(link, 3);
    RevokeOutcome::make(link, 4)->drop();
    EXPECT_EQ(link.use_count(), 4);

    ::testing::internal::CaptureStderr();
    heard->onRevokeReceived();
    link->cut();
    agent.reset();
    late->onRevokeReceived();
    testing::FakeResult failure(2003, "Timed out");
    lateFailure->onRevokeFailure(&failure);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "INFO: Token successfully removed.\n");
    EXPECT_EQ(link.use_count(), 1);
}

}  // namespace
}  // namespace app::agent
