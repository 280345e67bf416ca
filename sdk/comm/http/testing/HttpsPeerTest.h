// Test helper: a test fixture with the HttpsProviderRig's session open and, once serve is called, a
// scripted TLS peer on 127.0.0.1 that the session's HTTPS connections reach, one script a connection.
// The peer outlives the session. For test programs only.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/testing/HttpsProviderRig.h"
#include "peers/http/ScriptedHttpPeer.h"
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
    // A port on 127.0.0.1 on which nothing listens (it was just given up).
    static uint16_t closedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        uint16_t port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port = ntohs(address.sin_port);
        }
        close(fd);
        return port;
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
    // HTTPS connections to them; once.
    void serve(std::vector<peers::PeerScript> scripts, bool tls = true) {
        peer_ = tls ? std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), 0x7F000001, 0, peerTls())
                    : std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts));
        ASSERT_NE(peer_->port(), 0);
        rig_.directTo(peer_->port());
    }

    // A new session and instance served by a new peer with the scripts: a case of a table gets
    // connections of its own, whichever order the session opens them in.
    void serveAnew(std::vector<peers::PeerScript> scripts) {
        rig_.close();
        rig_.open();
        serve(std::move(scripts));
    }

    std::unique_ptr<peers::ScriptedHttpPeer> peer_;  // outlives the rig's session
    HttpsProviderRig rig_;
};

}  // namespace comm::http
