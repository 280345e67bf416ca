// Test helper: the library started through its exported functions over the real layers, its settings,
// preferences and log in temporary folders, no machine proxies, every name answered with the rig's own
// loopback address (host()) and the test root as the system's only trust anchor, so that
// "https://localhost:<port>/..." reaches a TLS peer there serving localhostLeaf(). Made in a test's set-up,
// start() there too; the destructor terminates the library. Test code only; the test's thread.
//
// The first HTTPS request of a run has the network layer detect how to reach its host, with a probe
// connection of its own to the request's server: start() sends that request to a peer of its own, so
// that a test's peers serve exactly the requests of the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

class PublicHttpRig {
public:
    PublicHttpRig() { resolver_.answer({{AF_INET, host_.c_str()}}); }
    ~PublicHttpRig() { stop(); }
    PublicHttpRig(const PublicHttpRig&) = delete;
    PublicHttpRig& operator=(const PublicHttpRig&) = delete;

    // vantor::auth::initialize with config (without logging unless given), then the run's first request
    // (above); a fatal failure when either does not succeed.
    void start(const vantor::RuntimeConfig& config = {false, false, nullptr}) {
        ASSERT_NO_FATAL_FAILURE(startCold(config));
        const std::string warm = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nwarm";
        // One script for the probe, one for the request; a probe that needs none leaves the second unused.
        peers::ScriptedHttpPeer peer({peers::respondWith(warm, {}, true), peers::respondWith(warm, {}, true)},
                                     address_, 0, peerTls());
        ASSERT_NE(peer.port(), 0);
        endpoint::http::testing::RecordingSimpleHandler handler;
        {
            const vantor::types::RefPtr<vantor::http::IHttpSession> session = newSession();
            vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
            ASSERT_EQ(session->sendSimpleRequest(
                          newRequest(vantor::http::eHttpMethodGet, url(peer.port(), "/")).get(), kWarmUpMs,
                          nullptr, &handler, active.ref()),
                      2000u);
            ASSERT_TRUE(handler.log.waitFor(1));
        }
        ASSERT_EQ(handler.log.lines(), std::vector<std::string>{"response 200 OK [warm]"});
    }
    // vantor::auth::initialize alone: the run's first HTTPS request, and the detection's probe with it,
    // is the test's own.
    void startCold(const vantor::RuntimeConfig& config = {false, false, nullptr}) {
        linksec::testing::trustTestRootInSystemStore();
        ASSERT_EQ(vantor::auth::initialize(config), 2000u);
        started_ = true;
    }
    // vantor::auth::terminate once started; repeats do nothing.
    void stop() {
        if (started_) {
            started_ = false;
            vantor::auth::terminate();
        }
    }

    // Where the peers and nginx listen, what every name is answered with: an address of the loopback
    // network of the rig's own (host order, and as dotted text), as a scripted peer picks one.
    uint32_t address() const { return address_; }
    const std::string& host() const { return host_; }
    // The names' resolver: a test may have it answer otherwise.
    sockets::jscheduler::JScriptedResolver& resolver() { return resolver_; }

    // A new session of the library; a failed expectation and null when it cannot be made.
    static vantor::types::RefPtr<vantor::http::IHttpSession> newSession() {
        vantor::types::RefPtr<vantor::http::IHttpSession> session;
        EXPECT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
        return session;
    }
    // A new request of method to uri; a failed expectation and null when it cannot be made.
    static vantor::types::RefPtr<vantor::http::IHttpRequest> newRequest(vantor::http::EHttpMethod method,
                                                                        const std::string& uri) {
        vantor::types::RefPtr<vantor::http::IHttpRequest> request;
        EXPECT_EQ(vantor::http::createRequest(request.ref()), 2000u);
        if (request.get() != nullptr) {
            request->setMethod(method);
            EXPECT_EQ(request->setAbsoluteUri(uri.c_str()), 2000u);
        }
        return request;
    }
    // "https://localhost:<port><path>".
    static std::string url(uint16_t port, const std::string& path) {
        return "https://localhost:" + std::to_string(port) + path;
    }

    // A leaf of the test chain for "localhost" (common name and DNS name).
    static const TestCertificate& localhostLeaf() { return *TestCertificateSet::instance().localhostLeaf; }
    // The scripted peer's TLS as "localhost".
    static peers::PeerTls peerTls() {
        return {localhostLeaf().pem(), localhostLeaf().key().privateKeyPem(),
                TestCertificateSet::instance().intermediate->pem()};
    }
    // nginx's TLS as "localhost".
    static NginxTls nginxTls() {
        return {&localhostLeaf(), {TestCertificateSet::instance().intermediate.get()}, ""};
    }

private:
    static constexpr uint32_t kWarmUpMs = 20000;

    const sockets::jinet::testing::JTempSettings settings_;
    const sockets::jinet::testing::JNoMachineProxies noProxies_;
    const endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    const uint32_t address_ = peers::ownLoopbackAddress();
    const std::string host_ = peers::addressText(address_);
    sockets::jscheduler::JScriptedResolver resolver_;
    bool started_ = false;  // between start and stop
};

}  // namespace qdtest
