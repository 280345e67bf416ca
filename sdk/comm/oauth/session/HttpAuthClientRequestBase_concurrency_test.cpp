/*
 * Exercises HttpAuthClientSession from several threads at once. It runs over a fake inner session
 * that records each request sent and a scripted authorizer whose tokens can be held back and
 * released on demand. The tests play the transport's part by calling the recorded inner listeners
 * directly, then check what each caller's RecordingAuthListener logged. runTogether makes the
 * contending calls start together, so rejections, token deliveries, cancels and answers overlap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/oauth/session/HttpAuthClientSession.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/RecordingAuthListener.h"
#include "comm/oauth/testing/ScriptedAuthorizer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using ::testing::ElementsAre;
using testing::RecordingAuthListener;
using testing::ScriptedAuthorizer;

// kRequests is the number of requests rejected together in the first test; kClientRounds repeats
// the cancel race so that more interleavings get a chance to occur.
constexpr size_t kRequests = 8;
constexpr int kClientRounds = 40;

// A null challenge leaves the WWW-Authenticate header out entirely, giving a plain response with
// only a status.
HttpResponse responseOf(int status, const char* challenge) {
    HttpResponse response;
    response.statusCode = status;
    if (challenge != nullptr) {
        response.headers.push_back({"WWW-Authenticate", challenge});
    }
    return response;
}

// Runs each job on a thread of its own, all let go at once, and waits for them.
void runTogether(const std::vector<std::function<void()>>& jobs) {
    // Every thread blocks on the shared future until set_value, so no job starts before all
    // threads exist; each lambda holds its own copy of the shared_future.
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    std::vector<std::thread> threads;
    for (const auto& job : jobs) {
        threads.emplace_back([started, job] {
            started.wait();
            job();
        });
    }
    go.set_value();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// The request carries only a URI; method and headers keep their defaults.
HttpRequest requestOf() {
    HttpRequest request;
    request.uri = "https://api.test/me";
    return request;
}

// Eight requests rejected at once all wait for the one renewal, each is sent again once with the
// new token, and each caller hears its answer once.
TEST(AuthorisedRequestConcurrency, EightRequestsGoThroughOneRejection) {
    const auto inner = std::make_shared<FakeHttpClientSession>();
    const auto authorizer = std::make_shared<ScriptedAuthorizer>();
    HttpAuthClientSession session(inner, false, authorizer);
    std::vector<std::shared_ptr<RecordingAuthListener>> listeners;
    std::vector<IHttpExchangePtr> handles;
    for (size_t i = 0; i < kRequests; ++i) {
        listeners.push_back(std::make_shared<RecordingAuthListener>());
        handles.emplace_back();
        // Tokens are not held here, so each factory call sends its inner request at once and first
        // ends up with one record per request.
        ASSERT_EQ(session
                      .createExchangeRequest(requestOf(), nullptr, 1000, false, true, nullptr, listeners[i],
                                             handles[i])
                      .getCode(),
                  QDError::eNoError);
    }
    const std::vector<FakeHttpClientSession::Record> first = inner->records();
    ASSERT_EQ(first.size(), kRequests);

    // With tokens held, each rejection's renewal waits, so all eight rejections land before any
    // new token exists; waiting() then counts all eight parked requests.
    authorizer->holdTokens();
    std::vector<std::function<void()>> rejections;
    for (const FakeHttpClientSession::Record& record : first) {
        // The record is captured by value, so each thread works on its own copy of the listener
        // pointer.
        rejections.push_back([record] {
            static_cast<void>(record.listener->onExchangeSuccess(
                responseOf(401, R"(Bearer error="invalid_token")"), QDMemBlock()));
        });
    }
    runTogether(rejections);
    ASSERT_EQ(authorizer->waiting(), kRequests);
    // Releasing the held token lets every parked request resend, doubling the records to sixteen.
    authorizer->deliver();

    std::vector<FakeHttpClientSession::Record> resent = inner->records();
    ASSERT_EQ(resent.size(), 2 * kRequests);
    // Only the second send of each request is kept, so each answer goes to a resend rather than to
    // an already rejected first send.
    resent.erase(resent.begin(), resent.begin() + kRequests);
    std::vector<std::function<void()>> answers;
    for (const FakeHttpClientSession::Record& record : resent) {
        answers.push_back([record] {
            static_cast<void>(
                record.listener->onExchangeSuccess(responseOf(200, nullptr), QDMemBlock("ok", 2)));
        });
    }
    runTogether(answers);

    for (size_t i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(listeners[i]->log.lines(), ElementsAre("answer 200 ok"));
    }
    // Sixteen token requests: one at each start and one after each rejection.
    EXPECT_EQ(authorizer->requests(), static_cast<int>(2 * kRequests));
}

// A cancel racing the token's arrival either stops the send or withdraws what was sent; a cancel
// racing the answer lets at most that answer through. Nothing is ever heard twice.
TEST(AuthorisedRequestConcurrency, CancelRacesTheTokenAndTheAnswer) {
    for (int round = 0; round < kClientRounds; ++round) {
        SCOPED_TRACE(round);
        const auto inner = std::make_shared<FakeHttpClientSession>();
        const auto authorizer = std::make_shared<ScriptedAuthorizer>();
        HttpAuthClientSession session(inner, false, authorizer);
        const auto listener = std::make_shared<RecordingAuthListener>();
        // Holding the token parks the request at its start, so the deliver and the cancel below
        // race for it.
        authorizer->holdTokens();
        IHttpExchangePtr handle;
        ASSERT_EQ(
            session.createExchangeRequest(requestOf(), nullptr, 1000, false, true, nullptr, listener, handle)
                .getCode(),
            QDError::eNoError);
        runTogether({[&] { authorizer->deliver(); }, [&] { static_cast<void>(handle->cancel()); }});
        const std::vector<FakeHttpClientSession::Record> sent = inner->records();
        // Either the cancel won and nothing was sent, or the token won and the request was sent;
        // in that case the cancel must reach that inner exchange exactly once.
        ASSERT_LE(sent.size(), 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].exchange->cancels.load(), 1);
        }
        EXPECT_TRUE(listener->log.lines().empty());

        const auto answered = std::make_shared<RecordingAuthListener>();
        IHttpExchangePtr racing;
        ASSERT_EQ(
            session.createExchangeRequest(requestOf(), nullptr, 1000, false, true, nullptr, answered, racing)
                .getCode(),
            QDError::eNoError);
        // Releasing any held token makes the second request send, so last() is its record.
        authorizer->deliver();
        const FakeHttpClientSession::Record record = inner->last();
        runTogether({[&] {
                         static_cast<void>(record.listener->onExchangeSuccess(responseOf(200, nullptr),
                                                                              QDMemBlock("ok", 2)));
                     },
                     [&] { static_cast<void>(racing->cancel()); }});
        const std::vector<std::string> heard = answered->log.lines();
        // The answer and the cancel race: the caller hears the answer once or not at all, never
        // twice.
        EXPECT_LE(heard.size(), 1u);
        if (!heard.empty()) {
            EXPECT_EQ(heard[0], "answer 200 ok");
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
