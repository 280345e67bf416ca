/*
 * Checks that one adapter keeps overlapping requests apart. A first create signs in; then a create
 * sent from the main thread, which the test service holds back, overlaps a silent update sent from
 * a second thread. Each request gets a routeTo closure tagged with its route, and every closure
 * appends to one vector. The test pumps the main loop until all three responses are in, then
 * checks that each reached its own closure, on the main thread, with its own body and silence.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/agent/AuthorizedHttpAgentAdapter.h"
#include "app/agent/testing/AgentRig.h"

namespace app::agent {
namespace {

// Each response reaches the callback of its own request, on the main thread, whichever thread sent it
// and however the requests overlap.
TEST(AuthorizedHttpAgentAdapterConcurrency, OverlappingRequestsFromTwoThreadsEachReachTheirOwnCallback) {
    // The rig must be started before the adapter is built over its loop, settings and keychain.
    testing::AgentRig rig;
    ASSERT_TRUE(rig.start());
    AuthorizedHttpAgentAdapter adapter(rig.loop, rig.authSettings(), rig.keychain);
    std::vector<std::string> signIns;
    // The persisted state is empty, so there is no token and the first request that may sign in
    // has to go through the browser.
    ASSERT_TRUE(adapter.initializeAuthorizedHttpAgentWithCallbackObject(
        [&](const std::string& address) { signIns.push_back(address); }, {}));

    // One record per delivered response: which closure heard it, what it heard, and whether it ran
    // on the main thread.
    struct Heard {
        std::string route;
        api::VTRApiResponse response;
        bool onMainThread;
    };
    std::vector<Heard> heard;
    const std::thread::id mainThread = std::this_thread::get_id();
    const auto routeTo = [&](const std::string& route) {
        // Each closure copies its route and shares heard and mainThread by reference. The
        // push_back has no lock, so it relies on every callback running on the main thread, which
        // onMainThread records.
        return [&heard, &mainThread, route](const api::VTRApiResponse& response) {
            heard.push_back({route, response, std::this_thread::get_id() == mainThread});
        };
    };
    const auto meetings = rig.address("/PLV/rest/v2/meetings");

    // Signed in by the first create.
    const nlohmann::json first = {{"subject", "First"}, {"meetingType", "recurring"}};
    // allowOAuth is true, so this create may start the sign-in. Its response is the only one
    // before the overlap.
    ASSERT_TRUE(adapter.requestAuthorizedResource(meetings, AuthorizedHttpAgentAdapter::kPost, &first, true,
                                                  routeTo("first")));
    // walkSignIn plays the user through the recorded sign-in address. The adapter's
    // inspectNavigation decides, for each address, whether the browser keeps going.
    testing::walkSignIn(rig.service(), rig.loop, signIns,
                        [&](const std::string& address) { return adapter.inspectNavigation(address); });
    // runUntil pumps the main loop, where the callback runs, until the first response is heard.
    ASSERT_TRUE(testing::runUntil(rig.loop, [&] { return heard.size() == 1; }));
    ASSERT_EQ(heard[0].response.returnCode, 200);
    // The meeting made here is the one the observer thread updates later.
    const std::string id = heard[0].response.response()->value("meetingId", "");
    ASSERT_FALSE(id.empty());

    // The stand-in holds the next create while the observer's update goes through.
    ASSERT_TRUE(rig.service().control(
        "POST", "/_standin/fail",
        R"({"method": "POST", "path": "/PLV/rest/v2/meetings", "preset": "delay", "seconds": 2})"));
    const nlohmann::json second = {{"subject", "Second"}, {"meetingType", "recurring"}};
    ASSERT_TRUE(adapter.requestAuthorizedResource(meetings, AuthorizedHttpAgentAdapter::kPost, &second, true,
                                                  routeTo("create")));
    bool updateSent = false;
    // The update goes out from another thread with allowOAuth false, so its response must come
    // back silent. Its callback still has to run on the main thread.
    std::thread observer([&] {
        const nlohmann::json update = {{"subject", "Updated"}, {"meetingType", "recurring"}};
        updateSent = adapter.requestAuthorizedResource(meetings + "/" + id, AuthorizedHttpAgentAdapter::kPut,
                                                       &update, false, routeTo("update"));
    });
    // The main loop must keep running while the observer sends, since a sending thread waits for
    // the main thread. The observer is joined only after the responses are in.
    EXPECT_TRUE(testing::runUntil(rig.loop, [&] { return heard.size() == 3; }));
    observer.join();
    ASSERT_TRUE(updateSent);
    ASSERT_EQ(heard.size(), 3u);

    // Starts at 1, because entry 0 is the sign-in create already checked.
    for (size_t i = 1; i < heard.size(); ++i) {
        const Heard& h = heard[i];
        SCOPED_TRACE(h.route);
        EXPECT_TRUE(h.onMainThread);
        EXPECT_EQ(h.response.returnCode, 200);
        ASSERT_TRUE(h.response.response());
        if (h.route == "create") {
            EXPECT_EQ(h.response.response()->value("subject", ""), "Second");
            // A new meetingId shows the delayed create made its own meeting rather than echoing
            // the update.
            EXPECT_NE(h.response.response()->value("meetingId", ""), id);
            EXPECT_FALSE(h.response.silent);
        } else {
            EXPECT_EQ(h.route, "update");
            EXPECT_EQ(h.response.response()->value("subject", ""), "Updated");
            EXPECT_EQ(h.response.response()->value("meetingId", ""), id);
            EXPECT_TRUE(h.response.silent);
        }
    }
    // The two overlapping responses went to different closures, so neither callback heard both.
    EXPECT_NE(heard[1].route, heard[2].route);
    // The token from the first sign-in served both later requests, so no second browser sign-in
    // took place.
    EXPECT_EQ(signIns.size(), 1u);
}

}  // namespace
}  // namespace app::agent
