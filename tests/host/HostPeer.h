// The strict OAuth server on loopback as "localhost", for the host tests that need a server behind the
// library: its test root is the only trust anchor and no proxy is set. Built only with the test-support
// helpers.
#pragma once

#include <stdlib.h>

#include <string>

#include "tests/support/OAuthServerProcess.h"
#include "tests/support/TestCertificates.h"

class HostPeer {
public:
    // Starts the server and trusts its root; false when either fails (the server's output says why).
    bool start() {
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            unsetenv(name);
        }
        const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
        return server_.start(certs.localhostLeaf.get()) && qdtest::useAsSystemTrustStore({certs.root.get()});
    }
    // The server's output, to say why it did not start.
    std::string output() { return server_.process().output(); }
    std::string address(const std::string& path) const {
        return "https://localhost:" + std::to_string(server_.tokenPort()) + path;
    }

private:
    qdtest::OAuthServerProcess server_;
};
