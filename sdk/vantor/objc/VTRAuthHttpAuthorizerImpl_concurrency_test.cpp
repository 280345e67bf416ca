#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"
#include "vantor/objc/testing/ScriptedAuthorizer.h"

namespace vantor::objc {
namespace {

using testing::ScriptedAuthorizer;

// Counts the answers its delegates hear, whatever they are.
struct Answers {
    std::atomic<int> count{0};
};

class CountingConsumer : public VTRAuthHttpTokenConsumer {
public:
    explicit CountingConsumer(Answers& answers) : _answers(answers) {}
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
        _changed.notify_one();
    }
    // Runs answers until close and an empty queue.
    void serve() {
        for (;;) {
            std::function<void()> answer;
            {
                std::unique_lock<std::mutex> hold(_mutex);
                _changed.wait(hold, [&] { return !_answers.empty() || _closed; });
                if (_answers.empty()) {
                    return;
                }
                answer = std::move(_answers.front());
                _answers.pop_front();
            }
            answer();
        }
    }
    void close() {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _closed = true;
        }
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
    for (int index = 0; index < 2; ++index) {
        answerers.emplace_back([&] { queue.serve(); });
    }
    std::vector<std::thread> requesters;
    for (int index = 0; index < kRequesters; ++index) {
        requesters.emplace_back([&] {
            for (int request = 0; request < kRequestsEach; ++request) {
                if (request % 2 == 0) {
                    if (!authorizer->requestTokenAgent(std::make_shared<CountingConsumer>(answers),
                                                       nullptr)) {
                        ++refused;
                        continue;
                    }
                    vantor::auth::IHttpTokenConsumer* const consumer = ScriptedAuthorizer::acceptedConsumer;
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
    queue.close();
    for (std::thread& answerer : answerers) {
        answerer.join();
    }

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(answers.count.load(), kRequesters * kRequestsEach);
    EXPECT_EQ(authorizer->callbackStore()->size(), 0u);
}

}  // namespace
}  // namespace vantor::objc
