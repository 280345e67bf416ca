#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpsExchangeRequest.h"
#include "comm/http/testing/HttpsProviderRig.h"
#include "comm/http/testing/RecordingExchangeListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {
namespace {

using Listener = RecordingExchangeListener;

constexpr uint32_t kTimeoutMs = 20000;
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Two connections' worth of scripts (the most an agent opens), each answering up to requests
// requests with kOk and then staying open.
std::vector<peers::PeerScript> twoConnections(size_t requests) {
    peers::PeerScript script;
    for (size_t i = 0; i < requests; ++i) {
        script.push_back(peers::PeerAction::awaitRequest());
        script.push_back(peers::PeerAction::send(kOk));
    }
    return {script, script};
}

peers::PeerTls peerTls() {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
}

// The rig's session against a TLS peer that answers every request it gets.
class ExchangeConcurrency : public ::testing::Test {
protected:
    void serve(size_t requests) {
        peer_ = std::make_unique<peers::ScriptedHttpPeer>(twoConnections(requests), peerTls());
        ASSERT_NE(peer_->port(), 0);
        rig_.open();
        rig_.directTo(peer_->port(), peer_->host());
        provider_ = rig_.makeProvider();
        ASSERT_NE(provider_, nullptr);
    }
    IHttpExchangePtr start(const std::shared_ptr<Listener>& listener) {
        IHttpExchangePtr exchange;
        EXPECT_EQ(
            provider_
                ->createExchange(HttpsProviderRig::get("/"), nullptr, kTimeoutMs, false, listener, exchange)
                .getCode(),
            2000u);
        return exchange;
    }

    std::unique_ptr<peers::ScriptedHttpPeer> peer_;  // outlives the rig's session
    HttpsProviderRig rig_;
    IHttpExchangeProviderPtr provider_;
};

TEST_F(ExchangeConcurrency, ListenersOfOneSessionAreCalledOneAtATimeOffTheCallersThreads) {
    constexpr size_t kThreads = 4;
    constexpr size_t kPerThread = 6;
    serve(kThreads * kPerThread);
    const auto gauge = std::make_shared<Listener::CallGauge>();
    std::vector<std::shared_ptr<Listener>> listeners;
    for (size_t i = 0; i < kThreads * kPerThread; ++i) {
        listeners.push_back(std::make_shared<Listener>(gauge));
    }
    std::vector<IHttpExchangePtr> exchanges(listeners.size());
    // Each caller waits for its own outcomes, so that no later thread can take its id meanwhile.
    std::vector<int> heardOffCaller(listeners.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
                exchanges[i] = start(listeners[i]);
            }
            for (size_t i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
                heardOffCaller[i] =
                    listeners[i]->waitFor(1) && listeners[i]->threads().front() != std::this_thread::get_id();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < listeners.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heardOffCaller[i], 1);
        EXPECT_EQ(listeners[i]->heard(), std::vector<std::string>{"success 200"});
    }
    EXPECT_FALSE(gauge->overlapped.load());
}

// Cancels come from another thread while the exchanges wait, run and hand their outcome over: each
// caller hears at most once, and only of the exchange's own end.
TEST_F(ExchangeConcurrency, ACancelRacingTheOutcomeLetsTheListenerHearAtMostOnce) {
    constexpr size_t kExchanges = 32;
    serve(kExchanges);
    std::vector<std::shared_ptr<Listener>> listeners;
    std::vector<IHttpExchangePtr> exchanges;
    for (size_t i = 0; i < kExchanges; ++i) {
        listeners.push_back(std::make_shared<Listener>());
        exchanges.push_back(nullptr);
    }
    std::atomic<size_t> made{0};
    std::thread canceller([&] {
        for (size_t i = 0; i < kExchanges; ++i) {
            while (made.load() <= i) {
                std::this_thread::yield();
            }
            EXPECT_EQ(exchanges[i]->cancel().getCode(), QDError::eNoError);
        }
    });
    for (size_t i = 0; i < kExchanges; ++i) {
        exchanges[i] = start(listeners[i]);
        made.store(i + 1);
    }
    canceller.join();
    // Once the session has ended every outcome handed over has been heard.
    rig_.close();
    for (size_t i = 0; i < kExchanges; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> heard = listeners[i]->heard();
        EXPECT_LE(heard.size(), 1u);
        if (!heard.empty()) {
            EXPECT_EQ(heard.front(), "success 200");
        }
    }
}

}  // namespace
}  // namespace comm::http
