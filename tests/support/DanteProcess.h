// danted (Debian's dante-server) as a SOCKS 4 proxy for loopback tests: it listens on 127.0.0.1 at a
// free port, asks clients for no authentication, and passes SOCKS 4 CONNECT requests from 127.0.0.0/8
// to 127.0.0.0/8 only (any other target is refused with reply code 91). Its configuration and pid
// file live in a temporary folder of its own, removed with it; it logs to standard error and runs in
// the foreground as a child of this process, stopped when the object goes. Run as root, it serves
// clients as the unprivileged user "nobody". Test code only; one owning thread.
//
//     qdtest::DanteProcess proxy;
//     ASSERT_TRUE(proxy.start()) << proxy.process().output();
//     connect to 127.0.0.1:<proxy.port()>, send a SOCKS 4 CONNECT for 127.0.0.1:<server port> ...
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class DanteProcess {
public:
    DanteProcess() = default;
    // Stops the proxy and removes its folder.
    ~DanteProcess();
    DanteProcess(const DanteProcess&) = delete;
    DanteProcess& operator=(const DanteProcess&) = delete;

    // Writes the configuration, starts the proxy and waits until it serves. False when it does not
    // (its output then says why) or when it runs already.
    bool start();
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The proxy program, to read its output.
    ChildProcess& process() { return _process; }

private:
    // Starts danted listening on port; false when it does not come up.
    bool startOn(uint16_t port);

    ChildProcess _process;
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;   // 0 until started
};

}  // namespace qdtest
