// python3-websockets (Debian's, run by /usr/bin/python3) as the WebSocket test peer: an echo server
// on 127.0.0.1 at a port the system picks. Its script is written to a temporary folder of its own
// (removed with it); the server is stopped when the object goes. It offers the subprotocol "chat",
// takes messages of up to 16 MiB, never pings on its own, and serves each connection by the resource
// path of the upgrade request, first:
//   "/ping"       pings with the payload "probe"; once the matching pong came, prints the line
//                 "/ping pong probe" and sends the text message "pong received"
//   "/close1001"  closes with status 1001
//   "/text"       sends the text message "text"
//   "/big"        sends a binary message of 2 MiB in one frame
//   "/fragments"  sends a binary message in 17 fragments of 1 MiB
//   "/first"      sends the text message "first" in the same write as the upgrade response
//   "/send/<hex>" writes the bytes the hex digits spell as they are, past the protocol (frames the
//                 library would never send: bad text, bad close frames, protocol errors)
//   "/drop"       closes the TCP connection without a close frame
// and then, as for any other path, echoes every message. When a connection has ended it prints
// "<path> closed <status>": the status of the close frame it received, 1006 when none came.
// Test code only; one owning thread.
//
//     qdtest::WebSocketServerProcess server;
//     ASSERT_TRUE(server.start()) << server.process().output();
//     upgrade ws://127.0.0.1:<server.port()>/echo ...
//     ASSERT_TRUE(server.process().waitForText("/echo closed 1000"));
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class WebSocketServerProcess {
public:
    WebSocketServerProcess() = default;
    // Stops the server and removes its folder.
    ~WebSocketServerProcess();
    WebSocketServerProcess(const WebSocketServerProcess&) = delete;
    WebSocketServerProcess& operator=(const WebSocketServerProcess&) = delete;

    // Writes the script, starts it and waits until it listens. False when it does not (its output
    // then says why, such as a missing python3-websockets) or when it runs already.
    bool start();
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The server program, to read its output.
    ChildProcess& process() { return _process; }

private:
    ChildProcess _process;
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;   // 0 until started
};

}  // namespace qdtest
