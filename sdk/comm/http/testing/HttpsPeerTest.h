// Test helper: a test fixture with the HttpsProviderRig's session open and, once serve is called, a
// scripted TLS peer on the loopback network that the session's HTTPS connections reach, one script a
// connection. The peer outlives the session. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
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
    // HTTPS connections to them; once. The peer listens on an address of the loopback network of its
    // own, picked at random: a connection that another program (a test running beside this one) makes
    // to a port of 127.0.0.1 it let go of never reaches it, where it could take the port and serve
    // such a connection a script meant for the session.
    void serve(std::vector<peers::PeerScript> scripts, bool tls = true) {
        const uint32_t address = ownLoopbackAddress();
        peer_ = tls ? std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), address, 0, peerTls())
                    : std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), address, 0);
        ASSERT_NE(peer_->port(), 0);
        rig_.directTo(peer_->port(), address);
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

private:
    // An address of 127.1.0.1 to 127.254.255.254 (host order), picked at random.
    static uint32_t ownLoopbackAddress() {
        std::random_device device;
        return 0x7F000000u | std::uniform_int_distribution<uint32_t>(0x010001u, 0xFEFFFEu)(device);
    }
};

}  // namespace comm::http
