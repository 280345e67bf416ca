// `openssl s_server` on 127.0.0.1 at a port the system picks, serving a test certificate with its
// chain: the real TLS peer of loopback tests and benchmarks. The certificate, its key and the chain
// are written to a temporary folder of its own (removed with it); the server is stopped when it
// goes. Test code only; one thread.
//
//     qdtest::OpensslTlsServer server;
//     ASSERT_TRUE(server.start(*certs.leaf, {certs.intermediate.get()}, {"-tls1_2"}));
//     connect to 127.0.0.1:server.port() ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/OpensslProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

class OpensslTlsServer {
public:
    OpensslTlsServer() = default;
    ~OpensslTlsServer();
    OpensslTlsServer(const OpensslTlsServer&) = delete;
    OpensslTlsServer& operator=(const OpensslTlsServer&) = delete;

    // Starts `openssl s_server <arguments...> -accept <accept>` with leaf, its key and chain
    // (issuer first; none sent when empty) and waits until it listens. accept is "address:port",
    // port 0 letting the system choose. False when it does not listen (its output then says why).
    bool start(const TestCertificate& leaf, const std::vector<const TestCertificate*>& chain,
               const std::vector<std::string>& arguments, const std::string& accept = "127.0.0.1:0");
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The server program, to read its output or stop it.
    OpensslProcess& process() { return _process; }

private:
    OpensslProcess _process;
    std::string _folder;  // the files' temporary folder; empty when none
    uint16_t _port = 0;
};

}  // namespace qdtest
