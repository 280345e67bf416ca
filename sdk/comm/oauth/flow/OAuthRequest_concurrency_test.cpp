/*
 * Stresses the cancel path of token requests and refresh flows against an answer arriving on
 * another thread at the same moment. Each of the 200 rounds builds a fresh request or flow and
 * sends it. It then captures the listener or callback that an answer would reach and races cancel
 * against that answer through race. The recording callback must hear zero or one outcome, never
 * two, and the request test also requires that a new send is accepted afterwards.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comm/http/HttpResponse.h"
#include "comm/oauth/flow/OAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/OAuthRequestFactory.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"
#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"

namespace comm::http::auth {
namespace {

// Many rounds give the scheduler several chances to interleave cancel and answer in different
// orders.
constexpr int kRequestRounds = 200;

// Runs first and second on two threads released together.
template <typename First, typename Second>
void race(First first, Second second) {
    // Each thread bumps the counter and spins until both have done so, so neither body starts
    // before the other thread is running and ready.
    std::atomic<int> ready{0};
    auto start = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
    };
    // Capturing by reference works here because the join below keeps ready, first and second alive
    // until the thread ends.
    std::thread other([&] {
        start();
        second();
    });
    start();
    first();
    other.join();
}

TEST(OAuthRequestConcurrency, CancelRacingTheAnswerGivesAtMostOneOutcome) {
    auto session = std::make_shared<FakeHttpClientSession>();
    OAuthRequestFactory factory(session, "https://server.test/token", "https://server.test/revoke", "abc", "",
                                "");
    HttpResponse ok;
    ok.statusCode = 200;
    ok.headers.push_back({"Content-Type", "application/json"});
    const std::string body = R"({"access_token":"a"})";
    const QDMemBlock block(body.data(), body.size());
    for (int round = 0; round < kRequestRounds; ++round) {
        auto callback = std::make_shared<RecordingOAuthRequestCallback>();
        IOAuthRequestPtr request;
        ASSERT_EQ(QDError::eNoError, factory.createRefreshRequest("rt", callback, request).getCode());
        ASSERT_EQ(QDError::eNoError, request->send().getCode());
        const FakeHttpClientSession::Record record = session->last();
        race([&] { request->cancel(); },
             [&] { EXPECT_EQ(QDError::eNoError, record.listener->onExchangeSuccess(ok, block).getCode()); });
        ASSERT_LE(callback->outcomes().size(), 1u);
        // Whichever won, the request is idle again.
        EXPECT_EQ(QDError::eNoError, request->send().getCode());
    }
}

TEST(OAuthRequestConcurrency, CancelRacingARefreshAnswerGivesAtMostOneOutcome) {
    auto requests = std::make_shared<FakeOAuthRequestFactory>();
    OAuthRefreshFlowFactory factory(requests, "");
    for (int round = 0; round < kRequestRounds; ++round) {
        auto callback = std::make_shared<RecordingFlowCallback>();
        IAuthorizationFlowPtr flow;
        ASSERT_EQ(QDError::eNoError, factory.createFlow("rt", flow).getCode());
        ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
        // The fake factory holds the flow as a weak callback; locking it keeps the flow alive
        // while the two threads race.
        const std::shared_ptr<IOAuthRequestCallback> answer = requests->requests().back()->callback.lock();
        ASSERT_TRUE(answer);
        race([&] { flow->cancel(); }, [&] { answer->handleRequestFailure(QDResult(QDError::eIOError)); });
        ASSERT_LE(callback->outcomes().size(), 1u);
    }
}

}  // namespace
}  // namespace comm::http::auth
