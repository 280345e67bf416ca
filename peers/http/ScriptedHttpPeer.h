// A stand-in HTTP server for loopback tests: it plays canned response bytes, cut at chosen split
// points, with pauses, half-closes and closes, one script per accepted connection, and records what
// each connection received. Plain sockets (or OpenSSL's server side for TLS) only, so it shares no
// code with the library it tests.
// It owns its listening socket, every accepted socket and its threads (one accepting, one per
// scripted connection); all of them end with it. Its accessors may be called from any thread.
//
//     peers::ScriptedHttpPeer peer({peers::respondWith("HTTP/1.1 200 OK\r\n...", {9, 20}, true)});
//     connect to peer.host():peer.port(), send a request, read the response ...
//     ASSERT_TRUE(peer.waitDone());
//     EXPECT_EQ(peer.requestHeads(0)[0], "GET / HTTP/1.1\r\nHost: ...\r\n\r\n");
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

namespace peers {

// One step of a connection's script.
struct PeerAction {
    enum class Kind {
        Send,
        Pause,
        AwaitRequest,
        ShutdownWrite,
        Close,
        AwaitBytes,
        AwaitText,
        Hold,
        SendCut,
        SendRest,
        Reset,
        SendBeside
    };
    // What a TLS server can send beside an answer that is not the answer's data.
    enum class TlsExtra {
        HandshakeRequest,  // a request for a new handshake (TLS 1.2's HelloRequest)
        CloseNotify,       // the close notification
        DamagedRecord      // an application-data record whose last byte is changed
    };
    Kind kind;
    std::string bytes;                    // Send: the bytes written, in one piece; AwaitText: the text
    std::chrono::milliseconds delay;      // Pause: how long the peer waits before its next step
    size_t count = 0;                     // AwaitBytes: how many bytes
    std::vector<std::string> messages{};  // SendCut: the messages
    std::ptrdiff_t cut = 0;               // SendCut: where the last message's wire bytes are cut
    TlsExtra extra = TlsExtra::HandshakeRequest;  // SendBeside: what goes beside the bytes
    bool extraFirst = false;                      // SendBeside: the extra goes before the bytes

    static PeerAction send(std::string bytes);
    static PeerAction pause(std::chrono::milliseconds delay);
    // Reads one whole request: the head up to the empty line, then its body framed by
    // Content-Length or by the chunked coding (through the last chunk and trailers). Bytes read
    // beyond it stay for the next AwaitRequest (pipelined requests).
    static PeerAction awaitRequest();
    // shutdown(SHUT_WR): the client reads end of stream; the peer can still read.
    static PeerAction shutdownWrite();
    // Closes the connection with a plain close (never an abortive one). Bytes already arrived are
    // read first, so that unread input does not turn the close into a reset.
    static PeerAction close();
    // Raw steps, for protocols other than HTTP: reads exactly count bytes (beyond those earlier
    // steps took); reads up to and including the first occurrence of text. Bytes read beyond stay
    // for the next step. Both end the script when the client goes first.
    static PeerAction awaitBytes(size_t count);
    static PeerAction awaitText(std::string text);
    // Waits until the test releases it (see ScriptedHttpPeer::release), so that a test orders the
    // peer's next step against its own without timing.
    static PeerAction hold();
    // Writes the messages, over TLS each as a record of its own, in one write that ends cut bytes
    // into the last message's bytes on the wire (its record, over TLS); a negative cut counts back
    // from their end. The rest waits for SendRest, so that a client reads the messages before the
    // last one together with the start of the last one, and the rest only once the script goes on.
    static PeerAction sendCut(std::vector<std::string> messages, std::ptrdiff_t cut);
    // Writes, in one piece, what the last SendCut held back (nothing when there is none).
    static PeerAction sendRest();
    // Closes the connection abortively: the client meets a reset, not an end of stream.
    static PeerAction reset();
    // Over TLS only (the script ends on a plain connection): writes, in one write, the bytes as one
    // record (none when they are empty) and the extra record, behind them or before them. What the
    // client answers to the extra is read by the next step that reads (alertsReceived tells the
    // alerts among it).
    static PeerAction sendBeside(std::string bytes, TlsExtra extra, bool extraFirst = false);
};

using PeerScript = std::vector<PeerAction>;

// An address of 127.1.0.1 to 127.254.255.254 (host order), picked at random, as a peer picks its
// own: for a test whose servers share one address (peers and nginx behind one name).
uint32_t ownLoopbackAddress();
// The dotted text of an IPv4 address in host order.
std::string addressText(uint32_t ipv4);

// The server side of TLS 1.2 for a peer: a leaf certificate, its private key and the chain above it
// (intermediates; may be empty), all PEM. Each connection runs the handshake before its script;
// ShutdownWrite and Close send the close notification first; Reset sends none.
struct PeerTls {
    std::string certificatePem;
    std::string privateKeyPem;
    std::string chainPem;
};

// awaitRequest, then bytes cut at the split points (offsets into bytes, ascending; offsets out of
// order or outside the bytes are skipped) with a short pause (a few ms) between pieces, then close
// when closeAfter.
PeerScript respondWith(const std::string& bytes, const std::vector<size_t>& splits = {},
                       bool closeAfter = false);

class ScriptedHttpPeer {
public:
    // Listens at a port the system chose on an address of the loopback network of its own, picked
    // at random among 127.1.0.1 to 127.254.255.254, and serves the scripts, one script per accepted
    // connection, in the order of acceptance; a connection whose script ended without Close is kept
    // open until the peer is destroyed (so a client can keep it alive). Further connections beyond
    // the scripts are accepted and closed at once. When it cannot listen, port() is 0 and nothing
    // is served. A connection that another program makes to a port of 127.0.0.1 it let go of (a
    // test running beside, a client retrying) never reaches the peer there, where it could take the
    // port and take a script meant for the test.
    explicit ScriptedHttpPeer(std::vector<PeerScript> scripts);
    // The same over TLS; port() is 0 when the certificate, key or chain cannot be used. A connection
    // whose handshake fails ends its script at once.
    ScriptedHttpPeer(std::vector<PeerScript> scripts, const PeerTls& tls);
    // The same on a given loopback address (host order, e.g. 0x7F000002 for 127.0.0.2) and port (0:
    // the system chooses), so that peers on several addresses can share one port, or a test can
    // name the address it is about.
    ScriptedHttpPeer(std::vector<PeerScript> scripts, uint32_t loopbackIpv4, uint16_t port);
    ScriptedHttpPeer(std::vector<PeerScript> scripts, uint32_t loopbackIpv4, uint16_t port,
                     const PeerTls& tls);
    // Stops every script where it stands, closes every socket and joins the threads; never hangs.
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    // The address it listens on (host order) and the same as dotted text.
    uint32_t address() const;
    std::string host() const;
    uint16_t port() const;
    // The bytes received on connection i (0-based) so far, up to when its script ended; empty for
    // a connection not accepted yet or beyond the scripts. The peer reads only while a script
    // awaits a request or closes, so bytes the client sent otherwise show up only then.
    std::string received(size_t connection) const;
    // Every request head received on connection i, each as its raw text through the empty line
    // (bodies stripped), in order.
    std::vector<std::string> requestHeads(size_t connection) const;
    // The TLS alerts received on connection i so far, in order, each as OpenSSL's long texts of its
    // level and description ("warning no renegotiation", "fatal bad record mac").
    std::vector<std::string> alertsReceived(size_t connection) const;
    // Waits until every script has run to its end (true) or a generous patience (10 s) passed
    // (false). A script also ends early when its client goes away or sends a request the peer
    // cannot frame.
    bool waitDone();
    // The same for the first count scripts to end, whichever they are.
    bool waitEnded(size_t count);
    // Waits until count request heads whose request line begins with line came in, over all
    // connections (true), or the patience passed (false).
    bool waitRequests(const std::string& line, size_t count);
    // Waits until count Hold steps were reached, over all connections (true), or the patience passed
    // (false).
    bool waitHeld(size_t count);
    // Lets the earliest Hold step not released yet go on; one reached later than its release goes on
    // at once.
    void release();

private:
    struct Connection;

    void acceptLoop();
    void serve(Connection& connection, const PeerScript& script);
    bool acceptTls(Connection& connection);
    // Each is false when the script must end there (client gone, stop asked, malformed request).
    bool runAction(Connection& connection, const PeerAction& action);
    bool awaitRequest(Connection& connection);
    bool awaitText(Connection& connection, const std::string& text);
    bool readChunkedBody(Connection& connection, size_t& cursor);
    bool fill(Connection& connection, size_t size);
    bool readMore(Connection& connection);
    // Through TLS when tls is set, else straight to the socket.
    bool sendAll(Connection& connection, ssl_st* tls, const std::string& bytes);
    bool sendCut(Connection& connection, const PeerAction& action);
    // Appends to wire the bytes that carry message: over TLS one record, else the message itself.
    bool encode(Connection& connection, const std::string& message, std::string& wire);
    bool sendBeside(Connection& connection, const PeerAction& action);
    // Appends to wire the extra record of a SendBeside.
    bool encodeExtra(Connection& connection, PeerAction::TlsExtra extra, std::string& wire);
    // Records an alert OpenSSL read on a connection (its info callback).
    static void noteAlert(const ssl_st* tls, int where, int alert);
    // The close notification, when the connection runs TLS; the socket stays open.
    void notifyClose(Connection& connection);
    bool pause(std::chrono::milliseconds delay);
    void drainAvailable(Connection& connection);
    // Waits until socket is ready for events (or failed) or the peer stops; false on stop.
    bool waitFor(int socket, short events);

    void listenOn(uint32_t loopbackIpv4, uint16_t port);

    const std::vector<PeerScript> _scripts;
    ssl_ctx_st* _tls = nullptr;  // owned; null for plain connections
    int _listener = -1;          // listening socket, -1 when listening failed
    int _stopRead = -1;          // readable once the destructor asks everything to stop
    int _stopWrite = -1;         // written once by the destructor
    uint32_t _address = 0;       // host order
    uint16_t _port = 0;          // 0 when listening failed
    mutable std::mutex _mutex;   // guards _connections' growth, recorded fields and _ended
    // Signalled when a script ends, a request head comes, a hold is reached or released.
    std::condition_variable _endedChanged;
    size_t _ended = 0;                                      // scripts run to their end
    size_t _held = 0;                                       // Hold steps reached
    size_t _released = 0;                                   // Hold steps released
    bool _stopping = false;                                 // the destructor began: holds end
    std::vector<std::unique_ptr<Connection>> _connections;  // index = connection; grown by the acceptor
    std::thread _acceptor;
};

}  // namespace peers
