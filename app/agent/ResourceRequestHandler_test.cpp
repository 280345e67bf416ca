/*
 * Drives a ResourceRequestHandler through its failure and abandon paths and checks four things:
 * what it prints to standard error, what the callback receives once the manual loop runs, whether
 * it counted itself as interactive, and whether it freed itself. Each test holds the handler only
 * through a weak pointer, so its expiry shows that the handler has let go of its own reference.
 */
#include "app/agent/ResourceRequestHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agent/ApiCallbackController.h"
#include "app/agent/testing/FakeResult.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace app::agent {
namespace {

TEST(ResourceRequestHandlerTest, AFailureWithoutResultDeliversCodeZeroWithoutMessage) {
    platform::mainloop::ManualMainLoop loop;
    auto controller =
        std::make_shared<ApiCallbackControllerAdapter>(std::make_shared<ApiCallbackController>(loop));
    const auto interactive = std::make_shared<std::atomic<int>>(0);
    std::vector<api::VTRApiResponse> heard;
    // The shared pointer from create is dropped at the end of this statement, so only the
    // handler's own reference keeps it alive; allowOAuth true counts it, taking the count from 0
    // to 1.
    const std::weak_ptr<ResourceRequestHandler> handler = ResourceRequestHandler::create(
        controller, interactive, [&](const api::VTRApiResponse& r) { heard.push_back(r); }, true);
    // The handler keeps itself while its request may still sign in.
    ASSERT_FALSE(handler.expired());
    EXPECT_EQ(interactive->load(), 1);

    ::testing::internal::CaptureStderr();
    // lock() holds the handler only for this call; a null result takes the unknown-failure path
    // with code 0.
    handler.lock()->onFailure(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Unknown failure when requesting resource.\n");
    // Delivered on the main thread (the test's): the callback runs once the loop runs.
    loop.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].returnCode, 0);
    EXPECT_EQ(heard[0].errorMessage, std::nullopt);
    // allowOAuth was true, so the response is not silent; the empty body becomes an empty JSON
    // object.
    EXPECT_FALSE(heard[0].silent);
    EXPECT_EQ(heard[0].response(), nlohmann::json::object());
    EXPECT_TRUE(handler.expired());
    EXPECT_EQ(interactive->load(), 0);
}

TEST(ResourceRequestHandlerTest, AFailureWithAResultPrintsAndDeliversItsCodeAndReason) {
    const struct {
        const char* name;
        const char* reason;
        const char* line;
        std::optional<std::string> message;
    } cases[] = {
        {"with a reason", "Timed out",
         "ERROR: Failure when requesting resource. Code: 2003 Reason: Timed out\n", "Timed out"},
        {"without a reason", nullptr, "ERROR: Failure when requesting resource. Code: 2003 Reason: (null)\n",
         std::nullopt},
    };
    // One loop and controller serve both cases; each case runs the loop before the next begins.
    platform::mainloop::ManualMainLoop loop;
    auto controller =
        std::make_shared<ApiCallbackControllerAdapter>(std::make_shared<ApiCallbackController>(loop));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<api::VTRApiResponse> heard;
        const std::weak_ptr<ResourceRequestHandler> handler = ResourceRequestHandler::create(
            controller, std::make_shared<std::atomic<int>>(0),
            [&](const api::VTRApiResponse& r) { heard.push_back(r); }, false);
        // Code 2003 with a reason, or with a null one, which prints as "(null)" and leaves
        // errorMessage empty.
        testing::FakeResult result(2003, c.reason);
        ::testing::internal::CaptureStderr();
        handler.lock()->onFailure(&result);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        loop.runPending();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].returnCode, 2003);
        EXPECT_EQ(heard[0].errorMessage, c.message);
        // allowOAuth false marks the response silent.
        EXPECT_TRUE(heard[0].silent);
        EXPECT_TRUE(handler.expired());
    }
}

TEST(ResourceRequestHandlerTest, WithoutControllerTheOutcomeIsPrintedAndTheHandlerStillGoes) {
    const auto interactive = std::make_shared<std::atomic<int>>(0);
    // With no controller and no callback, the outcome is printed with a "Missing callback" line
    // instead of being posted; allowOAuth false leaves the count at 0.
    const std::weak_ptr<ResourceRequestHandler> handler =
        ResourceRequestHandler::create(nullptr, interactive, nullptr, false);
    EXPECT_EQ(interactive->load(), 0);
    ::testing::internal::CaptureStderr();
    handler.lock()->onFailure(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: Unknown failure when requesting resource.\nERROR: Missing callback during response "
              "handling.\n");
    EXPECT_TRUE(handler.expired());
}

TEST(ResourceRequestHandlerTest, AnAbandonedSendFreesTheHandler) {
    const auto interactive = std::make_shared<std::atomic<int>>(0);
    const std::weak_ptr<ResourceRequestHandler> handler =
        ResourceRequestHandler::create(nullptr, interactive, nullptr, true);
    EXPECT_EQ(interactive->load(), 1);
    // abandon releases the handler's own reference with no outcome and undoes its count.
    handler.lock()->abandon();
    EXPECT_TRUE(handler.expired());
    EXPECT_EQ(interactive->load(), 0);
}

}  // namespace
}  // namespace app::agent
