// nginx (Debian's nginx-light) as an HTTP/1.1 test peer: one master and one worker serving a few
// static files on 127.0.0.1 at a free port, with keep-alive connections that last as long as the
// client wants and no access log. Everything it needs (configuration, served files, pid file,
// temporary folders) lives in a temporary folder of its own, removed with it; the program runs in
// the foreground as a child of this process and is stopped when the object goes, so no root and no
// system service are involved. Test code only; one owning thread.
//
//     qdtest::NginxProcess server;
//     ASSERT_TRUE(server.start({{"small.txt", "hello"}})) << server.process().output();
//     GET http://127.0.0.1:<server.port()>/small.txt
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class NginxProcess {
public:
    NginxProcess() = default;
    // Stops the server and removes its folder.
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // Serves files (plain file name → content, each at "/<name>") and waits until the server
    // listens. False when it does not (its output then says why) or when it runs already.
    bool start(const std::map<std::string, std::string>& files);
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The server program, to read its output.
    ChildProcess& process() { return _process; }

private:
    // Starts nginx listening on port; false when it does not come up.
    bool startOn(uint16_t port);

    ChildProcess _process;
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;   // 0 until started
};

}  // namespace qdtest
