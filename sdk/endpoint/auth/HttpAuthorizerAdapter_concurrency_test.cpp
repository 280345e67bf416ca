#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpSessionProvider.h"
#include "comm/oauth/testing/AuthorizerRig.h"
#include "endpoint/auth/HttpAuthorizerAdapter.h"
#include "endpoint/auth/testing/HostCallbacks.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"

namespace endpoint::auth {
namespace {

using comm::http::auth::testing::AuthorizerRig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vantor::types::RefPtr;

RefPtr<vantor::auth::IHttpAuthorizer> adapterOver(const AuthorizerRig& rig) {
    RefPtr<vantor::auth::IHttpAuthorizer> adapter;
    adapter.ref() = sdk::api::types::makeRetained<HttpAuthorizerAdapter>(nullptr, rig.authorizer,
                                                                         sdk::api::RunNumber::current());
    return adapter;
}

// Removes itself from the authoriser when it hears of the first update.
class SelfRemovingListener : public vantor::auth::IHttpAuthUpdateListener {
public:
    explicit SelfRemovingListener(vantor::auth::IHttpAuthorizer* authorizer) : authorizer_(authorizer) {}
    void handleAuthUpdate() override {
        heard.add("update " + std::to_string(authorizer_->removeDelegate(this)));
    }

    testing::HeardLines heard;

private:
    vantor::auth::IHttpAuthorizer* const authorizer_;
};

// A listener that takes itself out while other threads keep adding and removing theirs: nobody waits
// on anybody, and it hears the one update it was added for.
TEST(HttpAuthorizerAdapterConcurrency, ADelegateRemovesItselfWhileOthersAreAdded) {
    AuthorizerRig rig("");
    rig.build();
    const RefPtr<vantor::auth::IHttpAuthorizer> authorizer = adapterOver(rig);
    SelfRemovingListener leaving(authorizer.get());
    ASSERT_EQ(authorizer->addDelegate(&leaving), 2000u);

    std::atomic<bool> stop{false};
    std::vector<std::thread> adders;
    std::vector<std::unique_ptr<testing::HostUpdateListener>> listeners;
    for (int i = 0; i < 3; ++i) {
        listeners.push_back(std::make_unique<testing::HostUpdateListener>());
    }
    for (const auto& listener : listeners) {
        adders.emplace_back([&, listener = listener.get()] {
            while (!stop.load()) {
                EXPECT_EQ(authorizer->addDelegate(listener), 2000u);
                EXPECT_EQ(authorizer->removeDelegate(listener), 2000u);
            }
        });
    }
    testing::HostTokenConsumer consumer;
    for (int round = 0; round < 20; ++round) {
        rig.run("expire");
        ASSERT_EQ(authorizer->requestTokenAgent(&consumer), 2000u);
        rig.run("succeed");
    }
    stop = true;
    for (std::thread& adder : adders) {
        adder.join();
    }
    EXPECT_THAT(leaving.heard.lines(), ElementsAre("update 2000"));
    EXPECT_EQ(consumer.agents().size(), 20u);
}

// Tells the test when an update reaches it, then stays inside the call for a while, watching whether
// its removal on another thread has returned meanwhile (the host would free it then).
class LingeringListener : public vantor::auth::IHttpAuthUpdateListener {
public:
    void handleAuthUpdate() override {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // Not a synchronisation: a removal that waits for this call never sets the flag, so every
        // run passes; one that does not wait is seen here whenever it returns within this time.
        removedDuringCall =
            changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return removed_; });
    }

    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }

    void markRemoved() {
        std::lock_guard<std::mutex> lock(mutex_);
        removed_ = true;
        changed_.notify_all();
    }

    bool removedDuringCall = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool removed_ = false;
};

// A delegate removed while another thread is inside its update call is removed only once that call
// has returned, so the host may free it as soon as removeDelegate answers.
TEST(HttpAuthorizerAdapterConcurrency, RemovingADelegateWaitsForItsCallOnAnotherThread) {
    AuthorizerRig rig("");
    rig.build();
    const RefPtr<vantor::auth::IHttpAuthorizer> authorizer = adapterOver(rig);
    auto listener = std::make_unique<LingeringListener>();
    ASSERT_EQ(authorizer->addDelegate(listener.get()), 2000u);
    testing::HostTokenConsumer consumer;
    ASSERT_EQ(authorizer->requestTokenAgent(&consumer), 2000u);
    std::thread update([&] { rig.run("succeed"); });
    listener->waitUntilEntered();
    EXPECT_EQ(authorizer->removeDelegate(listener.get()), 2000u);
    listener->markRemoved();
    update.join();
    EXPECT_FALSE(listener->removedDuringCall);
}

// Eight threads ask for agents while the one refresh they started runs and ends: each hears exactly
// one agent of the new token.
TEST(HttpAuthorizerAdapterConcurrency, EightThreadsAskDuringARefresh) {
    http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
    AuthorizerRig rig("rt0");
    rig.build();
    const RefPtr<vantor::auth::IHttpAuthorizer> authorizer = adapterOver(rig);
    std::vector<std::unique_ptr<testing::HostTokenConsumer>> consumers;
    for (int i = 0; i < 8; ++i) {
        consumers.push_back(std::make_unique<testing::HostTokenConsumer>());
    }
    std::vector<std::thread> askers;
    for (const auto& consumer : consumers) {
        askers.emplace_back(
            [&, consumer = consumer.get()] { EXPECT_EQ(authorizer->requestTokenAgent(consumer), 2000u); });
    }
    // The refresh has started once its flow was made and started.
    rig.log.waitForLines(2);
    rig.run("succeed");
    for (std::thread& asker : askers) {
        asker.join();
    }
    for (const auto& consumer : consumers) {
        EXPECT_THAT(consumer->heard.waitForLines(1), ElementsAre("agent"));
        ASSERT_EQ(consumer->agents().size(), 1u);
        RefPtr<vantor::types::IString> value;
        ASSERT_EQ(consumer->agents()[0]->generateAuthorizationHeader(vantor::http::eHttpMethodGet,
                                                                     "https://server.test/", value.ref()),
                  2000u);
        EXPECT_STREQ(value->c_str(), "Bearer at1");
    }
    EXPECT_THAT(rig.log.lines(), ElementsAre("create refresh rt0", "start refresh rt0"));
    http::HttpSessionProviderHolder::set(nullptr);
}

// Four threads ask for agents, each until it is refused, while the library stops: every request a call
// accepted (2000) has heard the stop exactly once when terminate returns, and every refused one (2007)
// hears nothing, whichever side of the stop its call fell on.
TEST(HttpAuthorizerAdapterConcurrency, EveryRequestAcceptedWhileTheLibraryStopsHearsTheStop) {
    const sdk::api::testing::RuntimeSandbox sandbox;
    const sdk::api::LibraryRuntimeTestPeer peer(
        std::make_shared<sdk::api::testing::RecordingLibraryLayers>());
    ASSERT_EQ(sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u);
    // The refresh the first request starts never ends before the stop.
    AuthorizerRig rig("rt1");
    rig.build();
    const RefPtr<vantor::auth::IHttpAuthorizer> authorizer = adapterOver(rig);
    struct Call {
        std::unique_ptr<testing::HostTokenConsumer> consumer = std::make_unique<testing::HostTokenConsumer>();
        vantor::RCode answer = 0;
    };
    std::vector<std::vector<Call>> calls(4);
    std::mutex mutex;
    std::condition_variable changed;
    int accepted = 0;  // guarded by mutex
    std::vector<std::thread> askers;
    for (std::vector<Call>& own : calls) {
        askers.emplace_back([&] {
            do {
                own.emplace_back();
                own.back().answer = authorizer->requestTokenAgent(own.back().consumer.get());
                std::lock_guard<std::mutex> guard(mutex);
                accepted += own.back().answer == 2000u ? 1 : 0;
                changed.notify_all();
            } while (own.back().answer == 2000u);
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return accepted >= 8; }));
    }
    sdk::api::LibraryRuntime::terminate();
    for (std::thread& asker : askers) {
        asker.join();
    }

    for (const std::vector<Call>& own : calls) {
        for (const Call& call : own) {
            if (call.answer == 2000u) {
                EXPECT_THAT(
                    call.consumer->heard.lines(),
                    ElementsAre(StartsWith("failure 2007 Library stopped before the token request ended")));
            } else {
                EXPECT_EQ(call.answer, 2007u);
                EXPECT_THAT(call.consumer->heard.lines(), IsEmpty());
            }
        }
    }
    rig.run("fail 2025");
}

}  // namespace
}  // namespace endpoint::auth
