// tinyproxy as an HTTP proxy test peer: on 127.0.0.1 at a free port, requiring the Basic
// credentials it is given, or open on a given loopback address and port; tunnelling CONNECT to any
// port. Its configuration and pid file live in
// a temporary folder of its own, removed with it; it runs in the foreground as a child of this
// process (started as root, it runs as "nobody") and is stopped when the object goes. Test code
// only; one owning thread.
//
// tinyproxy answers a request without credentials with 407 (HTTP/1.0, "Connection: close", a page
// up to the close), and one with wrong credentials with 401.
//
//     qdtest::TinyproxyProcess proxy;
//     ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();
//     CONNECT through 127.0.0.1:<proxy.port()> ...
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class TinyproxyProcess {
public:
    TinyproxyProcess() = default;
    // Stops the proxy and removes its folder.
    ~TinyproxyProcess();
    TinyproxyProcess(const TinyproxyProcess&) = delete;
    TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

    // Starts the proxy requiring user and password (plain words: no blanks or quotes) and waits
    // until it accepts connections. False when it does not (its output then says why) or when it
    // runs already.
    bool start(const std::string& user, const std::string& password);
    // Starts the proxy on address (a loopback IPv4 text) and a given port, asking for no
    // credentials; false when it does not come up there.
    bool startOpen(const std::string& address, uint16_t port);
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The proxy program, to read its output.
    ChildProcess& process() { return _process; }

private:
    // Starts tinyproxy listening on address and port, asking for user and password unless user is
    // empty; false when it does not come up.
    bool startOn(const std::string& address, uint16_t port, const std::string& user,
                 const std::string& password);

    ChildProcess _process;
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;   // 0 until started
};

}  // namespace qdtest
