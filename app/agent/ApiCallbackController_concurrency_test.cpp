// Where the agent's responses run: on the main thread after the work at hand when the main thread
// delivers them, while the delivering thread waits when another thread does.
#include "app/agent/ApiCallbackController.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/mainloop/ManualMainLoop.h"

namespace app::agent {
namespace {

// A response that the main thread itself delivers (a request that failed while it was being sent, or
// while the sign-in view reported a redirect) is never nested in the work at hand.
TEST(ApiCallbackControllerConcurrency, AResponseOnTheMainThreadRunsAfterTheWorkAtHand) {
    platform::mainloop::ManualMainLoop loop;
    ApiCallbackController controller(loop);
    std::vector<std::string> heard;
    const ResponseCallback record = [&](const api::VTRApiResponse& response) {
        heard.push_back(std::to_string(response.returnCode) + " " + response.errorMessage.value_or("(none)"));
    };

    controller.receiveResponse(record, "", 2025, std::string("refused"), false);
    heard.push_back("the work at hand ends");
    loop.runPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"the work at hand ends", "2025 refused"}));

    heard.clear();
    bool delivered = false;
    std::thread library([&] {
        controller.receiveResponse(record, "{}", 200, std::string("OK"), true);
        delivered = true;
    });
    while (heard.empty()) {
        loop.runWhenPosted();
    }
    library.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(heard, std::vector<std::string>{"200 OK"});
}

}  // namespace
}  // namespace app::agent
