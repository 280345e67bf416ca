/*
 * Stress tests of the binding authoriser under several threads. In the first, four threads issue
 * token requests and revocations while two others deliver the answers; it checks that every
 * request is answered and that the callback store ends empty. In the second, two delegates, each
 * inside its own update call, remove each other at the same moment, and the test checks that both
 * removals return. AnswerQueue carries answers from the requesting threads to the answering ones,
 * and ListeningAuthorizer records the listeners that the second test calls directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "endpoint/auth/HttpAuthorizerAdapter.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"
#include "vantor/objc/testing/ScriptedAuthorizer.h"

namespace vantor::objc {
namespace {

using testing::ScriptedAuthorizer;

// Counts the answers its delegates hear, whatever they are.
struct Answers {
    // Atomic because both answerer threads increment it at once.
    std::atomic<int> count{0};
};

class CountingConsumer : public VTRAuthHttpTokenConsumer {
public:
    explicit CountingConsumer(Answers& answers) : _answers(answers) {}
    // Either outcome counts as one answer, so the final total equals the number of requests
    // answered.
    void acceptTokenAgent(const std::shared_ptr<VTRAuthHttpTokenAgent>&) override { ++_answers.count; }
    void authorizationFailed(const std::shared_ptr<Error>&) override { ++_answers.count; }

private:
    Answers& _answers;
};

class CountingRevokeHandler : public VTRAuthRevokeHandler {
public:
    explicit CountingRevokeHandler(Answers& answers) : _answers(answers) {}
    void onRevokeReceived() override { ++_answers.count; }
    void onRevokeFailure(const std::shared_ptr<Error>&) override { ++_answers.count; }

private:
    Answers& _answers;
};

// Answers the library would give, queued by the requesting threads once their call has returned.
class AnswerQueue {
public:
    void push(std::function<void()> answer) {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _answers.push_back(std::move(answer));
        }
        // Notified after the lock is released, so a woken answerer can take the mutex at once.
        _changed.notify_one();
    }
    // Runs answers until close and an empty queue.
    void serve() {
        for (;;) {
            std::function<void()> answer;
            {
                std::unique_lock<std::mutex> hold(_mutex);
                // Wakes for a new answer or for close; after close, answers still queued are run
                // before the thread returns.
                _changed.wait(hold, [&] { return !_answers.empty() || _closed; });
                if (_answers.empty()) {
                    return;
                }
                answer = std::move(_answers.front());
                _answers.pop_front();
            }
            // Run outside the mutex, so requesters can keep queueing while an answer runs.
            answer();
        }
    }
    void close() {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _closed = true;
        }
        // notify_all because every serving thread has to see the close in order to return.
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _answers;  // guarded by _mutex
    bool _closed = false;                        // guarded by _mutex
};

TEST(VTRAuthHttpAuthorizerConcurrency, AnswersLeaveTheStoreWhileOtherThreadsRequestTokensAndRevoke) {
    constexpr int kRequesters = 4;
    constexpr int kRequestsEach = 100;
    auto* const scripted = new ScriptedAuthorizer();
    vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> held;
    held.reset(scripted);
    const auto authorizer = std::make_shared<VTRAuthCredentialsAuthorizerImpl>(
        std::move(held), std::make_shared<vantor::auth::CallbackStore>(),
        vantor::types::RefPtr<vantor::auth::ICredentialsSource>());
    Answers answers;
    AnswerQueue queue;
    std::atomic<int> refused{0};

    std::vector<std::thread> answerers;
    // With two answerers, the answers to different requests also race each other as their wrappers
    // leave the store.
    for (int index = 0; index < 2; ++index) {
        answerers.emplace_back([&] { queue.serve(); });
    }
    std::vector<std::thread> requesters;
    for (int index = 0; index < kRequesters; ++index) {
        requesters.emplace_back([&] {
            for (int request = 0; request < kRequestsEach; ++request) {
                // Even requests ask for a token and odd ones revoke: 50 of each per thread, 400
                // requests in all.
                if (request % 2 == 0) {
                    if (!authorizer->requestTokenAgent(std::make_shared<CountingConsumer>(answers),
                                                       nullptr)) {
                        ++refused;
                        continue;
                    }
                    // Read right after the request returned on this thread, and queued only then,
                    // so each answer goes to a wrapper already in the store.
                    vantor::auth::IHttpTokenConsumer* const consumer = ScriptedAuthorizer::acceptedConsumer;
                    // Each token request is answered with a failure, which CountingConsumer counts
                    // just like an acceptance.
                    queue.push([consumer] { ScriptedAuthorizer::fail(*consumer, 2305); });
                } else {
                    if (!authorizer->revoke(std::make_shared<CountingRevokeHandler>(answers), nullptr)) {
                        ++refused;
                        continue;
                    }
                    vantor::auth::IOAuthRevokeHandler* const handler = ScriptedAuthorizer::acceptedHandler;
                    queue.push([handler] { handler->onRevokeReceived(); });
                }
            }
        });
    }
    for (std::thread& requester : requesters) {
        requester.join();
    }
    // Closed only after every requester has joined, so all 400 answers are queued before the
    // answerers may stop.
    queue.close();
    for (std::thread& answerer : answerers) {
        answerer.join();
    }

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(answers.count.load(), kRequesters * kRequestsEach);
    // An empty store shows that each wrapper left it once answered, even when answers ran while
    // other threads were still adding.
    EXPECT_EQ(authorizer->callbackStore()->size(), 0u);
}

// An authoriser of the OAuth layer that keeps the update listeners added, for a test to call them.
class ListeningAuthorizer : public comm::http::auth::IHttpAuthorizer {
public:
    // The second test makes no requests, so these calls answer not implemented.
    QDResult requestToken(const comm::http::auth::IHttpAuthTokenConsumerPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult getPersistentState(QDMemBlock&) override { return QDError::eNotImplemented; }
    QDResult revoke(const comm::http::auth::IHttpAuthRevokeHandlerPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult addUpdateListener(const comm::http::auth::IHttpAuthUpdateListenerPtr& listener) override {
        std::lock_guard<std::mutex> hold(_mutex);
        _listeners.push_back(listener);
        return QDError::eNoError;
    }
    // Answers success without forgetting the listener; the test only needs the removal to return.
    QDResult removeUpdateListener(const comm::http::auth::IHttpAuthUpdateListenerPtr&) override {
        return QDError::eNoError;
    }
    // The listeners in the order they were added.
    std::vector<comm::http::auth::IHttpAuthUpdateListenerPtr> listeners() {
        std::lock_guard<std::mutex> hold(_mutex);
        return _listeners;
    }

private:
    std::mutex _mutex;
    std::vector<comm::http::auth::IHttpAuthUpdateListenerPtr> _listeners;  // guarded by _mutex
};

// Once inside its update call, and once the other delegate is inside its own, removes the other.
class RemovingDelegate : public VTRAuthHttpAuthorizerDelegate {
public:
    void handleAuthUpdate(const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer) override {
        EXPECT_EQ(inside.set().getCode(), QDError::eNoError);
        // Each delegate waits until the other is inside its own update, so the two removals
        // overlap. The manual-reset event stays set, so neither wait can miss the other's set.
        EXPECT_EQ(other->inside.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        // This call runs on the same thread, while this delegate's own update call is still in
        // progress.
        removed = authorizer->removeDelegate(other, nullptr);
    }

    QDEvent inside{"delegate inside", QDEvent::kManualReset, 0};
    std::shared_ptr<RemovingDelegate> other;
    bool removed = false;
};

// Two delegates, each hearing an update on a thread of its own, remove each other at once: both
// removals end. Without that this test never ends.
TEST(VTRAuthHttpAuthorizerConcurrency, TwoDelegatesRemoveEachOtherAtOnce) {
    // Repeated over 20 rounds, each with a fresh authoriser and fresh delegates, to give the
    // overlap more chances to occur.
    for (int round = 0; round < 20; ++round) {
        const auto listening = std::make_shared<ListeningAuthorizer>();
        vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> held;
        held.ref() = endpoint::sdk::api::types::makeRetained<endpoint::auth::HttpAuthorizerAdapter>(
            nullptr, listening, endpoint::sdk::api::RunNumber::current());
        // Made with make_shared because addDelegate hands each listener a weak_from_this pointer,
        // which would otherwise be empty.
        const auto authorizer = std::make_shared<VTRAuthCredentialsAuthorizerImpl>(
            std::move(held), std::make_shared<vantor::auth::CallbackStore>(),
            vantor::types::RefPtr<vantor::auth::ICredentialsSource>());
        const auto first = std::make_shared<RemovingDelegate>();
        const auto second = std::make_shared<RemovingDelegate>();
        first->other = second;
        second->other = first;
        ASSERT_TRUE(authorizer->addDelegate(first, nullptr));
        ASSERT_TRUE(authorizer->addDelegate(second, nullptr));
        const auto listeners = listening->listeners();
        // Each addDelegate call placed one listener with the listening authoriser.
        ASSERT_EQ(listeners.size(), 2u);

        std::thread one([&] { static_cast<void>(listeners[0]->onAuthorizationUpdate()); });
        std::thread two([&] { static_cast<void>(listeners[1]->onAuthorizationUpdate()); });
        one.join();
        two.join();
        // True for both means each removal found its delegate still recorded and the public
        // removal succeeded.
        EXPECT_TRUE(first->removed);
        EXPECT_TRUE(second->removed);
        // The delegates hold each other.
        first->other.reset();
        second->other.reset();
    }
}

}  // namespace
}  // namespace vantor::objc
