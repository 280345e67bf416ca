// A stand-in UDP server for loopback tests: every datagram it receives is recorded and answered
// with what the answer function makes of it (nothing when that is empty), to the sender. The
// standard answer turns a probe ping into its pong. Plain sockets only, so it shares no code with
// the library it tests. It owns its socket and its one thread, which end with it; its accessors
// may be called from any thread.
//
//     peers::UdpPongPeer peer(peers::UdpPongPeer::pong);
//     send a 16-byte "PING..." datagram to 127.0.0.1:peer.port(), read the "PONG..." answer
//     ASSERT_TRUE(peer.waitForDatagrams(1));
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class UdpPongPeer {
public:
    // What to send back for a datagram; empty: no answer.
    using Answer = std::function<std::string(const std::string& datagram)>;

    // A datagram that begins with "PING" comes back with "PONG" in its place; others get no answer.
    static std::string pong(const std::string& datagram);
    // No answer to anything.
    static std::string silence(const std::string& datagram);

    // Binds 127.0.0.1 at a port the system chose and serves until destroyed. When it cannot bind,
    // port() is 0 and nothing is served.
    explicit UdpPongPeer(Answer answer);
    // Stops the thread and closes the socket; never hangs.
    ~UdpPongPeer();
    UdpPongPeer(const UdpPongPeer&) = delete;
    UdpPongPeer& operator=(const UdpPongPeer&) = delete;

    uint16_t port() const { return _port; }
    // Every datagram received so far, in order.
    std::vector<std::string> received() const;
    // Waits until at least count datagrams came (true) or a generous patience (10 s) passed.
    bool waitForDatagrams(size_t count);

private:
    void serve();

    const Answer _answer;
    int _socket = -1;                  // -1 when binding failed
    int _stopRead = -1;                // readable once the destructor asks the thread to stop
    int _stopWrite = -1;               // written once by the destructor
    uint16_t _port = 0;                // 0 when binding failed
    mutable std::mutex _mutex;         // guards _received
    std::condition_variable _arrived;  // signalled for each datagram
    std::vector<std::string> _received;
    std::thread _thread;
};

}  // namespace peers
