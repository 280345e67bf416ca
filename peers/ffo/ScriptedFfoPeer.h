// A stand-in fast-failover server for loopback tests: listeners on 127.0.0.1, 127.0.0.2, ... at one
// common port, each connection following a script: it reads the client's 38-byte handshake request,
// sends the script's answer bytes (any bytes, whole or one byte per write), then echoes the
// client's 4-byte units (after a delay, or corrupted), stays silent, closes, or floods the channel.
// Plain sockets only, so it shares no code with the library it tests. It owns its sockets and
// threads, which end with it; its accessors may be called from any thread.
//
//     peers::ScriptedFfoPeer peer({{{"JEDI response=0&cookie=7 HTTP/1.0\r\n"}}});
//     connect to 127.0.0.1:peer.port(), send the request, read the answer, exchange units
//     EXPECT_EQ(peer.requests(), (std::vector<std::string>{kRequest}));
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct FfoScript {
    // What follows the answer.
    enum class After {
        eEcho,         // each complete 4-byte unit goes back, echoDelayMs later
        eCorruptEcho,  // as eEcho, with the unit's first byte changed
        eSilence,      // nothing; the connection stays open until the client closes it
        eClose,        // the answer and the end of the stream arrive together
        eFlood,        // floodBytes arrive with the answer, and then more until the client goes
    };

    std::string reply;  // sent once the request has come; may be empty
    After after = After::eEcho;
    bool bytewise = false;      // the answer goes one byte per write
    uint32_t echoDelayMs = 0;   // eEcho, eCorruptEcho
    size_t floodBytes = 16384;  // eFlood: sent together with the answer
};

class ScriptedFfoPeer {
public:
    // The client's handshake request, which the peer reads before it answers.
    static constexpr size_t kRequestLength = 38;
    using Scripts = std::vector<FfoScript>;

    // One listener for each entry (127.0.0.1 for the first, 127.0.0.2 for the second, ...; at most
    // 3), all at one port the system chose. A connection to a listener takes that listener's next
    // script; the last one serves every later connection. When the listeners cannot be set up,
    // port() is 0 and nothing is served.
    explicit ScriptedFfoPeer(std::vector<Scripts> byAddress);
    // Stops the threads and closes every socket; never hangs.
    ~ScriptedFfoPeer();
    ScriptedFfoPeer(const ScriptedFfoPeer&) = delete;
    ScriptedFfoPeer& operator=(const ScriptedFfoPeer&) = delete;

    uint16_t port() const { return _port; }
    // The address text of listener index (0: "127.0.0.1").
    static std::string address(size_t index);
    // The request bytes of every connection so far, in order of arrival (fewer than 38 bytes when the
    // client closed before sending them all).
    std::vector<std::string> requests() const;
    // Waits until at least count requests have come or ended (true), or a generous patience (10 s)
    // passed (false).
    bool waitForRequests(size_t count);
    // Connections accepted so far.
    size_t connections() const;

private:
    struct Listener {
        int socket = -1;
        Scripts scripts;
        size_t next = 0;  // the script of the next connection
    };

    bool listenAll();
    void acceptLoop();
    void serve(int connection, FfoScript script);
    // Reads exactly the request (or what comes before the client closes) and records it: false when
    // the peer is stopping or the client went.
    bool readRequest(int connection);
    void sendReply(int connection, const FfoScript& script);
    void echo(int connection, const FfoScript& script);
    void flood(int connection);
    // Waits until connection is readable or the peer stops: false for the stop.
    bool waitReadable(int connection) const;

    std::vector<Listener> _listeners;
    uint16_t _port = 0;         // 0 when the listeners could not be set up
    int _stopRead = -1;         // readable once the destructor asks the threads to stop
    int _stopWrite = -1;        // written once by the destructor
    mutable std::mutex _mutex;  // guards the members below
    std::condition_variable _changed;
    std::vector<std::string> _requests;
    std::vector<int> _connections;  // open accepted sockets; shut down by the destructor
    size_t _accepted = 0;
    std::vector<std::thread> _servers;  // one per connection
    std::thread _acceptor;
};

}  // namespace peers
