// Test helper: a test fixture with the HttpsProviderRig's session open and, once serve is called, a
// scripted TLS peer on the loopback network that the session's HTTPS connections reach, one script a
// connection. The peer outlives the session. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/testing/HttpsProviderRig.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {

class HttpsPeerTest : public ::testing::Test {
protected:
    void SetUp() override { rig_.open(); }

    // The test server's TLS: the test leaf, its key and its issuer.
    static peers::PeerTls peerTls() {
        const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
        return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
    }
    // A body of count bytes that runs through the alphabet.
    static std::string bodyOf(size_t count) {
        std::string body(count, 'a');
        for (size_t i = 0; i < count; ++i) {
            body[i] = static_cast<char>('a' + i % 26);
        }
        return body;
    }
    // Serves the scripts over TLS, or in the clear when tls is false, and directs the session's
    // HTTPS connections to them (the peer's own loopback address); once.
    void serve(std::vector<peers::PeerScript> scripts, bool tls = true) {
        peer_ = tls ? std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), peerTls())
                    : std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts));
        ASSERT_NE(peer_->port(), 0);
        rig_.directTo(peer_->port(), peer_->host());
    }

    // A new session and instance served by a new peer with the scripts: a case of a table gets
    // connections of its own, whichever order the session opens them in.
    void serveAnew(std::vector<peers::PeerScript> scripts) {
        rig_.close();
        rig_.open();
        serve(std::move(scripts));
    }

    // Directs the session's HTTPS connections to a port of 127.0.0.1 that refuses them; once. The
    // port stays held while the session lives, so that no listener of another program (a peer of a
    // test running beside this one) can take it and answer them.
    void directToRefusingPort() {
        refusing_ = std::make_unique<sockets::jscheduler::JRefusingPort>();
        rig_.directTo(refusing_->port);
    }

    std::unique_ptr<sockets::jscheduler::JRefusingPort> refusing_;  // outlives the rig's session
    std::unique_ptr<peers::ScriptedHttpPeer> peer_;                 // outlives the rig's session
    HttpsProviderRig rig_;
};

}  // namespace comm::http
