/*
 * A scripted HTTP or HTTPS server for loopback tests, listening on a random 127.x.y.z address. An
 * acceptor thread gives the n-th accepted connection the n-th script, and a worker thread per
 * connection runs that script's actions: awaiting framed requests, sending bytes whole or in
 * pieces, pausing, holding, closing, resetting, and sending pre-built TLS records. State read by
 * test accessors (connections, received bytes, request heads, the ended, held and released
 * counters) sits under _mutex, and every change is announced on _endedChanged. The destructor
 * raises _stopping and writes to a stop pipe that every poll also watches, then joins the acceptor
 * before the workers.
 */
#include "peers/http/ScriptedHttpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <utility>

namespace peers {

namespace {

// Between the pieces of a split response, so that each leaves in a segment of its own.
constexpr std::chrono::milliseconds kPiecePause{5};
// How long waitDone, waitEnded and waitRequests wait.
constexpr std::chrono::seconds kPatience{10};
// Bytes asked of the socket per read.
constexpr size_t kReadSize = 16 * 1024;
// Longest chunk-size line accepted (64 bytes of digits and extensions are plenty for a test).
constexpr size_t kMaxChunkLine = 4096;
// The +2 and +4 offsets used below are the lengths of these two markers.
constexpr char kLineEnd[] = "\r\n";
constexpr char kHeadEnd[] = "\r\n\r\n";

// The cast to unsigned char matters: std::tolower on a negative char value is undefined.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips only spaces and tabs from both ends, e.g. " 12\t" gives "12"; an all-blank text gives "".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// How a request head frames its body.
struct BodyFraming {
    bool chunked = false;
    size_t contentLength = 0;  // bytes of body when not chunked; 0 when there is none
};

// False when a Content-Length value is not a plain decimal number.
bool parseFraming(const std::string& head, BodyFraming& framing) {
    // awaitRequest hands over a head ending in CRLFCRLF, so a CRLF is always found here.
    size_t lineStart = head.find(kLineEnd) + 2;  // past the request line
    while (lineStart < head.size()) {
        // The last pass meets the empty line before the final CRLF; it has no colon, and lineStart
        // then equals head.size(), e.g. for "GET / HTTP/1.1\r\nA: b\r\n\r\n" the lines are "A: b"
        // and "".
        const size_t lineEnd = head.find(kLineEnd, lineStart);
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = lowercase(trimmed(line.substr(0, colon)));
        const std::string value = lowercase(trimmed(line.substr(colon + 1)));
        // A substring test, so "gzip, chunked" counts too; awaitRequest checks chunked first, so
        // it wins over any Content-Length.
        if (name == "transfer-encoding" && value.find("chunked") != std::string::npos) {
            framing.chunked = true;
        } else if (name == "content-length") {
            // At most 18 digits stays below 2^64, and digits only (no sign) means std::stoull
            // cannot throw; with duplicate headers the last one wins.
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
            framing.contentLength = std::stoull(value);
        }
    }
    return true;
}

// The size of a chunk-size line ("1a;name=value"); false when it does not start with hex digits.
bool parseChunkSize(const std::string& line, size_t& size) {
    // The text before any ';' extension is the size, e.g. "1a;name=value" gives 26; 15 hex digits
    // stay below 2^60.
    const std::string digits = trimmed(line.substr(0, line.find(';')));
    if (digits.empty() || digits.size() > 15 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    size = std::stoull(digits, nullptr, 16);
    return true;
}

// A context serving the leaf, key and chain over TLS 1.2 only; null when any of them is unusable.
SSL_CTX* makeTlsContext(const PeerTls& tls) {
    // Pinned to TLS 1.2 below, where SSL_renegotiate, used for HandshakeRequest, is available; TLS
    // 1.3 has no renegotiation.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        return nullptr;
    }
    // Our clients end a connection without a close notification; that is an end, not a failure.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    bool usable = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) == 1;
    // The memory BIO reads the string in place, so the string must outlive it, which holds within
    // this function.
    const auto pemBio = [](const std::string& pem) {
        return BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    };
    if (usable) {
        BIO* bio = pemBio(tls.certificatePem);
        X509* leaf = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
        usable = leaf != nullptr && SSL_CTX_use_certificate(context, leaf) == 1;
        // SSL_CTX_use_certificate keeps its own reference, so this local one is released; freeing
        // null is a no-op.
        X509_free(leaf);
        BIO_free(bio);
    }
    if (usable) {
        BIO* bio = pemBio(tls.privateKeyPem);
        EVP_PKEY* key = bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
        // SSL_CTX_check_private_key also rejects a key that does not match the leaf set above.
        usable = key != nullptr && SSL_CTX_use_PrivateKey(context, key) == 1 &&
                 SSL_CTX_check_private_key(context) == 1;
        EVP_PKEY_free(key);
        BIO_free(bio);
    }
    // The chain is optional, but when given at least one certificate must parse from it.
    if (usable && !tls.chainPem.empty()) {
        BIO* bio = pemBio(tls.chainPem);
        usable = bio != nullptr;
        size_t added = 0;
        while (usable) {
            X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            // Reading returns null at the end of the data, which ends the loop and leaves an
            // end-of-data error queued.
            if (certificate == nullptr) {
                break;
            }
            if (SSL_CTX_add_extra_chain_cert(context, certificate) != 1) {  // takes it on success
                X509_free(certificate);
                usable = false;
            }
            ++added;
        }
        usable = usable && added > 0;
        BIO_free(bio);
    }
    // Empties this thread's error queue, which would otherwise leave stale errors that later
    // SSL_get_error calls see.
    ERR_clear_error();
    if (!usable) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// What a TLS call that moved nothing means: 0 the client closed, -1 otherwise, with wait set to the
// events to wait for before trying again (0 when the connection failed).
ssize_t tlsOutcome(SSL* tls, int returned, short& wait) {
    // The sockets are non-blocking, so WANT_READ and WANT_WRITE only mean "poll and retry".
    wait = 0;
    switch (SSL_get_error(tls, returned)) {
        case SSL_ERROR_WANT_READ:
            wait = POLLIN;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            wait = POLLOUT;
            return -1;
        // With SSL_OP_IGNORE_UNEXPECTED_EOF, an end without close_notify is also reported here as
        // a close.
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            // Anything else is a failure: wait stays 0, so callers stop, and its queued errors are
            // dropped.
            ERR_clear_error();
            return -1;
    }
}

// One read: > 0 bytes read, 0 the client closed, -1 nothing, with wait as for tlsOutcome.
ssize_t receiveSome(int socket, SSL* tls, char* buffer, size_t size, short& wait) {
    wait = 0;
    if (tls != nullptr) {
        const int count = SSL_read(tls, buffer, static_cast<int>(size));
        return count > 0 ? count : tlsOutcome(tls, count, wait);
    }
    // recv's 0 on close passes through as is; errors other than EAGAIN, EWOULDBLOCK and EINTR
    // leave wait at 0, which makes callers give up.
    const ssize_t count = recv(socket, buffer, size, 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        wait = POLLIN;
    }
    return count;
}

// One write: > 0 bytes taken, -1 none, with wait as for tlsOutcome.
ssize_t sendSome(int socket, SSL* tls, const char* data, size_t size, short& wait) {
    wait = 0;
    if (tls != nullptr) {
        // SSL_write takes an int length, hence the clamp; the comma expression drops tlsOutcome's
        // 0, so a write never reports a close.
        const int count = SSL_write(tls, data, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
        return count > 0 ? count : (tlsOutcome(tls, count, wait), -1);
    }
    // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE on plain sockets; the TLS path
    // relies on serve's signal mask instead.
    const ssize_t count = ::send(socket, data, size, MSG_NOSIGNAL);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        wait = POLLOUT;
    }
    return count;
}

}  // namespace

// Held by unique_ptr in _connections, so the worker's reference and OpenSSL's app-data pointer
// stay valid while the vector grows.
struct ScriptedHttpPeer::Connection {
    int socket = -1;       // closed by its worker on Close, else by the destructor; -1 once closed
    SSL* tls = nullptr;    // the TLS side of socket; owned, freed by the destructor; null when plain
    std::string pending;   // read but not yet consumed by AwaitRequest; its worker's only
    std::string heldBack;  // wire bytes the last SendCut kept for SendRest; its worker's only
    std::string received;  // every byte read, guarded by _mutex
    std::vector<std::string> heads;   // request heads framed so far, guarded by _mutex
    std::mutex alertsMutex;           // guards alerts, which OpenSSL's callback fills on the worker
    std::vector<std::string> alerts;  // the TLS alerts read
    std::thread worker;               // runs its script
};

namespace {

// Appends to wire what write makes OpenSSL write on tls: its records go to a memory BIO in place of
// the socket for this one call. The socket's BIO is the read BIO as well, and a reference of our own
// keeps it while it is out of the write slot. False when write fails or nothing could be captured.
template <typename Write>
bool captureRecords(SSL* tls, std::string& wire, Write write) {
    BIO* memory = BIO_new(BIO_s_mem());
    // SSL_set_fd put one socket BIO in both slots; the extra reference is the one handed back to
    // the write slot at the end.
    BIO* socketBio = SSL_get_wbio(tls);
    if (memory == nullptr || BIO_up_ref(socketBio) != 1) {
        BIO_free(memory);
        return false;
    }
    // From here SSL_write's records land in memory while reads still come from the socket.
    SSL_set0_wbio(tls, memory);
    const bool written = write(tls);
    char* data = nullptr;
    // The pointer is into the memory BIO's own buffer, so the bytes are copied into wire before
    // that BIO is freed.
    const long size = BIO_get_mem_data(memory, &data);
    // A write that succeeded but produced no bytes also counts as a failure.
    if (written && size > 0) {
        wire.append(data, static_cast<size_t>(size));
    }
    SSL_set0_wbio(tls, socketBio);  // frees the memory BIO
    ERR_clear_error();
    return written && size > 0;
}

}  // namespace

// Each factory fills fields positionally: kind, bytes and delay, then count, messages and cut only
// for the kinds that read them.
PeerAction PeerAction::sendBeside(std::string bytes, TlsExtra extra, bool extraFirst) {
    PeerAction action{Kind::SendBeside, std::move(bytes), std::chrono::milliseconds(0)};
    action.extra = extra;
    action.extraFirst = extraFirst;
    return action;
}

PeerAction PeerAction::send(std::string bytes) {
    return {Kind::Send, std::move(bytes), std::chrono::milliseconds(0)};
}

PeerAction PeerAction::pause(std::chrono::milliseconds delay) {
    return {Kind::Pause, {}, delay};
}

PeerAction PeerAction::awaitRequest() {
    return {Kind::AwaitRequest, {}, std::chrono::milliseconds(0)};
}

PeerAction PeerAction::shutdownWrite() {
    return {Kind::ShutdownWrite, {}, std::chrono::milliseconds(0)};
}

PeerAction PeerAction::close() {
    return {Kind::Close, {}, std::chrono::milliseconds(0)};
}

// Consumes exactly count bytes of whatever arrives, without checking their content.
PeerAction PeerAction::awaitBytes(size_t count) {
    return {Kind::AwaitBytes, {}, std::chrono::milliseconds(0), count};
}

// The text to wait for travels in the bytes field.
PeerAction PeerAction::awaitText(std::string text) {
    return {Kind::AwaitText, std::move(text), std::chrono::milliseconds(0)};
}

PeerAction PeerAction::hold() {
    return {Kind::Hold, {}, std::chrono::milliseconds(0)};
}

// A negative cut counts back from the end of the last message's wire bytes; see sendCut.
PeerAction PeerAction::sendCut(std::vector<std::string> messages, std::ptrdiff_t cut) {
    return {Kind::SendCut, {}, std::chrono::milliseconds(0), 0, std::move(messages), cut};
}

PeerAction PeerAction::sendRest() {
    return {Kind::SendRest, {}, std::chrono::milliseconds(0)};
}

PeerAction PeerAction::reset() {
    return {Kind::Reset, {}, std::chrono::milliseconds(0)};
}

// Splits must be ascending; any split not past the previous one, or not inside bytes, is skipped,
// e.g. 10 bytes with splits {4, 4, 12} send [0,4), pause, then [4,10).
PeerScript respondWith(const std::string& bytes, const std::vector<size_t>& splits, bool closeAfter) {
    PeerScript script{PeerAction::awaitRequest()};
    size_t start = 0;
    for (size_t split : splits) {
        if (split <= start || split >= bytes.size()) {
            continue;
        }
        script.push_back(PeerAction::send(bytes.substr(start, split - start)));
        script.push_back(PeerAction::pause(kPiecePause));
        start = split;
    }
    script.push_back(PeerAction::send(bytes.substr(start)));
    if (closeAfter) {
        script.push_back(PeerAction::close());
    }
    return script;
}

uint32_t ownLoopbackAddress() {
    std::random_device device;
    return 0x7F000000u | std::uniform_int_distribution<uint32_t>(0x010001u, 0xFEFFFEu)(device);
}

// ipv4 is in host order, hence htonl; a conversion failure gives "".
std::string addressText(uint32_t ipv4) {
    const in_addr address{htonl(ipv4)};
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? text : "";
}

// Port 0 lets the system choose a free port.
ScriptedHttpPeer::ScriptedHttpPeer(std::vector<PeerScript> scripts)
    : ScriptedHttpPeer(std::move(scripts), ownLoopbackAddress(), 0) {}

ScriptedHttpPeer::ScriptedHttpPeer(std::vector<PeerScript> scripts, const PeerTls& tls)
    : ScriptedHttpPeer(std::move(scripts), ownLoopbackAddress(), 0, tls) {}

ScriptedHttpPeer::ScriptedHttpPeer(std::vector<PeerScript> scripts, uint32_t loopbackIpv4, uint16_t port)
    : _scripts(std::move(scripts)) {
    listenOn(loopbackIpv4, port);
}

// With no usable TLS context, listenOn is never called, so no socket or thread exists.
ScriptedHttpPeer::ScriptedHttpPeer(std::vector<PeerScript> scripts, uint32_t loopbackIpv4, uint16_t port,
                                   const PeerTls& tls)
    : _scripts(std::move(scripts)), _tls(makeTlsContext(tls)) {
    if (_tls != nullptr) {
        listenOn(loopbackIpv4, port);
    }
}

void ScriptedHttpPeer::listenOn(uint32_t loopbackIpv4, uint16_t port) {
    _address = loopbackIpv4;
    int stop[2];
    // The stop pipe comes first: waitFor and pause poll _stopRead, and a failure returns before
    // any thread starts.
    if (pipe2(stop, O_CLOEXEC) != 0) {
        return;
    }
    _stopRead = stop[0];
    _stopWrite = stop[1];
    // Close-on-exec everywhere: a child process of the test (an openssl peer) holding a copy of a
    // socket would keep it open past our close.
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_listener < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(loopbackIpv4);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    // A fixed port may still have connections of an earlier peer in TIME_WAIT.
    const int reuse = 1;
    // getsockname reads back the port the system chose when port was 0.
    if ((port != 0 && setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0) ||
        bind(_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(_listener, SOMAXCONN) != 0 ||
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_listener);
        _listener = -1;
        return;
    }
    _port = ntohs(address.sin_port);
    // The acceptor starts last, once the listener and port are in place.
    _acceptor = std::thread([this] { acceptLoop(); });
}

// Order matters: the flag releases Hold waiters, and the pipe byte, never read, keeps _stopRead
// readable so every current and later poll returns.
ScriptedHttpPeer::~ScriptedHttpPeer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _endedChanged.notify_all();
    }
    if (_stopWrite >= 0) {
        const char stop = 's';
        while (write(_stopWrite, &stop, 1) < 0 && errno == EINTR) {
        }
    }
    // The acceptor is joined first because it may still append to _connections.
    if (_acceptor.joinable()) {
        _acceptor.join();
    }
    // The acceptor is gone: nobody else touches the list any more.
    for (const std::unique_ptr<Connection>& connection : _connections) {
        // Each worker is joined before its socket and SSL object are released, since it still uses
        // them; SSL_free accepts null.
        if (connection->worker.joinable()) {
            connection->worker.join();
        }
        if (connection->socket >= 0) {
            ::close(connection->socket);
        }
        SSL_free(connection->tls);
    }
    // Freed only after every SSL object made from it.
    SSL_CTX_free(_tls);
    for (int descriptor : {_listener, _stopRead, _stopWrite}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

uint32_t ScriptedHttpPeer::address() const {
    return _address;
}

std::string ScriptedHttpPeer::host() const {
    return addressText(_address);
}

uint16_t ScriptedHttpPeer::port() const {
    return _port;
}

// Connections are numbered in order of acceptance; an index not yet accepted gives an empty
// result.
std::string ScriptedHttpPeer::received(size_t connection) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return connection < _connections.size() ? _connections[connection]->received : std::string();
}

std::vector<std::string> ScriptedHttpPeer::requestHeads(size_t connection) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return connection < _connections.size() ? _connections[connection]->heads : std::vector<std::string>();
}

// Locks _mutex and then alertsMutex; noteAlert takes only alertsMutex, so the two orders cannot
// deadlock.
std::vector<std::string> ScriptedHttpPeer::alertsReceived(size_t connection) const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (connection >= _connections.size()) {
        return {};
    }
    Connection& found = *_connections[connection];
    std::lock_guard<std::mutex> alertsLock(found.alertsMutex);
    return found.alerts;
}

// OpenSSL calls this on the worker thread; only alerts the client sent are kept, as the level's
// long name, a space and the description's long name.
void ScriptedHttpPeer::noteAlert(const SSL* tls, int where, int alert) {
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT) {
        return;
    }
    // The app data was set in acceptTls before the handshake, so it always points at this socket's
    // Connection.
    auto* connection = static_cast<Connection*>(SSL_get_app_data(tls));
    std::lock_guard<std::mutex> lock(connection->alertsMutex);
    connection->alerts.push_back(std::string(SSL_alert_type_string_long(alert)) + " " +
                                 SSL_alert_desc_string_long(alert));
}

// Connections beyond the scripts get no worker and are never counted, so this waits for exactly
// one end per script.
bool ScriptedHttpPeer::waitDone() {
    return waitEnded(_scripts.size());
}

// serve counts a script as ended whether it ran to its end or broke off; false after kPatience.
bool ScriptedHttpPeer::waitEnded(size_t count) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _endedChanged.wait_for(lock, kPatience, [this, count] { return _ended >= count; });
}

// _held counts the Hold actions reached so far across all connections.
bool ScriptedHttpPeer::waitHeld(size_t count) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _endedChanged.wait_for(lock, kPatience, [this, count] { return _held >= count; });
}

// The n-th Hold reached passes once n releases have been made, so a release given before a Hold is
// reached still counts.
void ScriptedHttpPeer::release() {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_released;
    _endedChanged.notify_all();
}

// A prefix match over every connection's heads, e.g. "GET /a" also matches "GET /ab HTTP/1.1";
// awaitRequest notifies on each new head.
bool ScriptedHttpPeer::waitRequests(const std::string& line, size_t count) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _endedChanged.wait_for(lock, kPatience, [&] {
        size_t found = 0;
        for (const std::unique_ptr<Connection>& connection : _connections) {
            for (const std::string& head : connection->heads) {
                found += head.compare(0, line.size(), line) == 0 ? 1 : 0;
            }
        }
        return found >= count;
    });
}

// waitFor returns false on the stop signal or a poll failure, ending the loop.
void ScriptedHttpPeer::acceptLoop() {
    while (waitFor(_listener, POLLIN)) {
        const int socket = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
                continue;  // the client gave up before we took it
            }
            // Any other accept error ends the acceptor for good.
            return;
        }
        // Held while appending so accessors never see the list mid-change.
        std::lock_guard<std::mutex> lock(_mutex);
        const size_t index = _connections.size();
        // Connections beyond the scripts are closed at once and not recorded.
        if (index >= _scripts.size()) {
            ::close(socket);
            continue;
        }
        const int noDelay = 1;
        // Turning off Nagle's delay lets each Send leave promptly, which the split pieces of
        // respondWith depend on.
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        _connections.push_back(std::make_unique<Connection>());
        Connection& connection = *_connections.back();
        connection.socket = socket;
        // _scripts is never changed after construction, so the worker can read its script by
        // reference.
        connection.worker = std::thread([this, &connection, index] { serve(connection, _scripts[index]); });
    }
}

void ScriptedHttpPeer::serve(Connection& connection, const PeerScript& script) {
    // OpenSSL writes with plain write(): a client gone must give EPIPE, not end the test program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask is per thread, so it is set in each worker.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // The TLS handshake precedes every action; if it fails the script is skipped but still counts
    // as ended.
    const bool ready = _tls == nullptr || acceptTls(connection);
    for (const PeerAction& action : script) {
        // Nothing can follow a Close.
        if (!ready || connection.socket < 0 || !runAction(connection, action)) {
            break;
        }
    }
    // Counted on every exit, including a failed action or a stop.
    std::lock_guard<std::mutex> lock(_mutex);
    ++_ended;
    _endedChanged.notify_all();
}

// Alerts are recorded from the start because the info callback is installed before SSL_accept.
bool ScriptedHttpPeer::acceptTls(Connection& connection) {
    connection.tls = SSL_new(_tls);
    if (connection.tls == nullptr || SSL_set_fd(connection.tls, connection.socket) != 1 ||
        SSL_set_app_data(connection.tls, &connection) != 1) {
        ERR_clear_error();
        return false;
    }
    SSL_set_info_callback(connection.tls, noteAlert);
    // The socket is non-blocking, so SSL_accept is retried after each wait it asks for, until
    // success, failure or stop.
    for (;;) {
        const int accepted = SSL_accept(connection.tls);
        if (accepted == 1) {
            return true;
        }
        short wait = 0;
        tlsOutcome(connection.tls, accepted, wait);
        if (wait == 0 || !waitFor(connection.socket, wait)) {
            return false;
        }
    }
}

// Returns false to stop the script; Close and Reset return true but leave socket at -1, which ends
// the loop in serve.
bool ScriptedHttpPeer::runAction(Connection& connection, const PeerAction& action) {
    switch (action.kind) {
        case PeerAction::Kind::Send:
            return sendAll(connection, connection.tls, action.bytes);
        case PeerAction::Kind::Pause:
            return pause(action.delay);
        case PeerAction::Kind::AwaitRequest:
            return awaitRequest(connection);
        case PeerAction::Kind::ShutdownWrite:
            // close_notify goes out before the half-close so it arrives ahead of the FIN.
            notifyClose(connection);
            return shutdown(connection.socket, SHUT_WR) == 0;
        case PeerAction::Kind::Close:
            // Closing with unread bytes in the receive buffer makes TCP send a reset instead of a
            // FIN; draining first also records those bytes.
            drainAvailable(connection);
            notifyClose(connection);
            ::close(connection.socket);
            connection.socket = -1;
            return true;
        case PeerAction::Kind::AwaitBytes:
            if (!fill(connection, action.count)) {
                return false;
            }
            connection.pending.erase(0, action.count);
            return true;
        case PeerAction::Kind::AwaitText:
            return awaitText(connection, action.bytes);
        case PeerAction::Kind::Hold: {
            std::unique_lock<std::mutex> lock(_mutex);
            // Numbers this Hold so that it waits for exactly as many releases.
            const size_t number = ++_held;
            _endedChanged.notify_all();
            _endedChanged.wait(lock, [this, number] { return _released >= number || _stopping; });
            return !_stopping;
        }
        case PeerAction::Kind::SendCut:
            return sendCut(connection, action);
        case PeerAction::Kind::SendRest:
            // heldBack is already wire bytes, encrypted when TLS is on, so it is sent without the
            // SSL object.
            return sendAll(connection, nullptr, std::exchange(connection.heldBack, std::string()));
        case PeerAction::Kind::SendBeside:
            return sendBeside(connection, action);
        case PeerAction::Kind::Reset: {
            // A zero linger time makes close abort the connection with a reset.
            const linger abortive{1, 0};
            setsockopt(connection.socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
            ::close(connection.socket);
            connection.socket = -1;
            return true;
        }
    }
    // Reached only for a kind not listed above.
    return false;
}

bool ScriptedHttpPeer::awaitRequest(Connection& connection) {
    size_t headEnd = connection.pending.find(kHeadEnd);
    while (headEnd == std::string::npos) {
        if (!readMore(connection)) {
            return false;
        }
        headEnd = connection.pending.find(kHeadEnd);
    }
    // The head keeps its closing CRLFCRLF (+4), as parseFraming requires.
    const std::string head = connection.pending.substr(0, headEnd + 4);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Recorded before the framing is checked, so a rejected head still shows up in
        // requestHeads.
        connection.heads.push_back(head);
        _endedChanged.notify_all();
    }
    BodyFraming framing;
    if (!parseFraming(head, framing)) {
        return false;
    }
    // cursor indexes pending; e.g. with "Content-Length: 3" the body is the 3 bytes after the
    // head, and bytes beyond that stay pending for the next action.
    size_t cursor = head.size();
    if (framing.chunked) {
        if (!readChunkedBody(connection, cursor)) {
            return false;
        }
    } else {
        if (!fill(connection, cursor + framing.contentLength)) {
            return false;
        }
        cursor += framing.contentLength;
    }
    connection.pending.erase(0, cursor);
    return true;
}

bool ScriptedHttpPeer::awaitText(Connection& connection, const std::string& text) {
    size_t found = connection.pending.find(text);
    while (found == std::string::npos) {
        if (!readMore(connection)) {
            return false;
        }
        found = connection.pending.find(text);
    }
    // Everything up to and including the match is consumed; bytes before it are discarded.
    connection.pending.erase(0, found + text.size());
    return true;
}

// Moves cursor past the chunks, the last chunk and the trailer section that ends with an empty line.
bool ScriptedHttpPeer::readChunkedBody(Connection& connection, size_t& cursor) {
    const auto readLine = [&](std::string& line) {
        size_t end = connection.pending.find(kLineEnd, cursor);
        while (end == std::string::npos) {
            // Gives up once more than kMaxChunkLine bytes sit past cursor without a CRLF.
            if (connection.pending.size() - cursor > kMaxChunkLine || !readMore(connection)) {
                return false;
            }
            end = connection.pending.find(kLineEnd, cursor);
        }
        line = connection.pending.substr(cursor, end - cursor);
        cursor = end + 2;
        return true;
    };
    std::string line;
    size_t size = 0;
    // E.g. "3\r\nabc\r\n0\r\n\r\n": size 3 needs "abc" followed by CRLF, then size 0 ends the
    // chunks and the next loop reads the empty trailer line.
    do {
        if (!readLine(line) || !parseChunkSize(line, size)) {
            return false;
        }
        if (size > 0) {
            if (!fill(connection, cursor + size + 2) ||
                connection.pending.compare(cursor + size, 2, kLineEnd) != 0) {
                return false;
            }
            cursor += size + 2;
        }
    } while (size > 0);
    do {
        if (!readLine(line)) {
            return false;
        }
    } while (!line.empty());
    return true;
}

// size is a total length of pending, not a count of new bytes.
bool ScriptedHttpPeer::fill(Connection& connection, size_t size) {
    while (connection.pending.size() < size) {
        if (!readMore(connection)) {
            return false;
        }
    }
    return true;
}

// Blocks until bytes arrive, the client closes, an error occurs or the peer stops; pending is the
// worker's own, while received is shared and so locked.
bool ScriptedHttpPeer::readMore(Connection& connection) {
    char buffer[kReadSize];
    for (;;) {
        short wait = 0;
        const ssize_t count = receiveSome(connection.socket, connection.tls, buffer, sizeof(buffer), wait);
        if (count > 0) {
            connection.pending.append(buffer, static_cast<size_t>(count));
            std::lock_guard<std::mutex> lock(_mutex);
            connection.received.append(buffer, static_cast<size_t>(count));
            return true;
        }
        if (wait == 0 || !waitFor(connection.socket, wait)) {
            return false;
        }
    }
}

// A null tls sends bytes as they are, which is how pre-built records go out on a TLS connection.
bool ScriptedHttpPeer::sendAll(Connection& connection, SSL* tls, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        short wait = 0;
        const ssize_t count =
            sendSome(connection.socket, tls, bytes.data() + sent, bytes.size() - sent, wait);
        if (count > 0) {
            sent += static_cast<size_t>(count);
        } else if (wait == 0 || !waitFor(connection.socket, wait)) {
            return false;
        }
    }
    return true;
}

// Only the last message is cut, e.g. wire sizes 10 and 20 with cut -5 send 25 bytes and hold 5; a
// cut of 100 clamps to 20 and holds nothing.
bool ScriptedHttpPeer::sendCut(Connection& connection, const PeerAction& action) {
    std::string wire;
    size_t lastStart = 0;
    for (const std::string& message : action.messages) {
        lastStart = wire.size();
        if (!encode(connection, message, wire)) {
            return false;
        }
    }
    const auto lastSize = static_cast<std::ptrdiff_t>(wire.size() - lastStart);
    const std::ptrdiff_t cut =
        std::clamp(action.cut < 0 ? lastSize + action.cut : action.cut, std::ptrdiff_t{0}, lastSize);
    const size_t end = lastStart + static_cast<size_t>(cut);
    // Replaces whatever an earlier SendCut held back.
    connection.heldBack = wire.substr(end);
    return sendAll(connection, nullptr, wire.substr(0, end));
}

// On TLS, encoding advances the record sequence, so encoded records must reach the client in the
// order they were encoded.
bool ScriptedHttpPeer::encode(Connection& connection, const std::string& message, std::string& wire) {
    if (connection.tls == nullptr) {
        wire += message;
        return true;
    }
    return captureRecords(connection.tls, wire, [&message](SSL* tls) {
        return SSL_write(tls, message.data(), static_cast<int>(message.size())) ==
               static_cast<int>(message.size());
    });
}

// Needs TLS; the extra and the bytes go out together in one sendAll, in the order extraFirst
// picks.
bool ScriptedHttpPeer::sendBeside(Connection& connection, const PeerAction& action) {
    if (connection.tls == nullptr) {
        return false;
    }
    std::string wire;
    if (action.extraFirst && !encodeExtra(connection, action.extra, wire)) {
        return false;
    }
    if (!action.bytes.empty() && !encode(connection, action.bytes, wire)) {
        return false;
    }
    if (!action.extraFirst && !encodeExtra(connection, action.extra, wire)) {
        return false;
    }
    return sendAll(connection, nullptr, wire);
}

bool ScriptedHttpPeer::encodeExtra(Connection& connection, PeerAction::TlsExtra extra, std::string& wire) {
    switch (extra) {
        case PeerAction::TlsExtra::HandshakeRequest:
            // The server writes its request and waits for the client's hello as for any record.
            return captureRecords(connection.tls, wire, [](SSL* tls) {
                return SSL_renegotiate(tls) == 1 && SSL_do_handshake(tls) == 1;
            });
        case PeerAction::TlsExtra::CloseNotify:
            // SSL_shutdown returns 0 once close_notify is written but the client's has not come,
            // which is accepted here.
            return captureRecords(connection.tls, wire, [](SSL* tls) { return SSL_shutdown(tls) >= 0; });
        case PeerAction::TlsExtra::DamagedRecord: {
            std::string record;
            if (!encode(connection, "damaged", record)) {
                return false;
            }
            // Flipping one bit of the encrypted record makes the client's integrity check fail on
            // it.
            record.back() = static_cast<char>(record.back() ^ 0x01);
            wire += record;
            return true;
        }
    }
    return false;
}

void ScriptedHttpPeer::notifyClose(Connection& connection) {
    if (connection.tls != nullptr) {
        // One try: a client that reads nothing more need not get it.
        SSL_shutdown(connection.tls);
        // Errors from a client already gone are dropped so they cannot affect later calls.
        ERR_clear_error();
    }
}

// Returns false when the peer stops, which ends the script early.
bool ScriptedHttpPeer::pause(std::chrono::milliseconds delay) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        // Rounding up keeps a sub-millisecond remainder from turning into a zero timeout and a
        // busy loop.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd stop{_stopRead, POLLIN, 0};
        // Waits at most 60 s per poll so the value fits poll's int timeout; an interrupted poll
        // simply loops.
        const int timeoutMs =
            static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
        if (poll(&stop, 1, timeoutMs) > 0) {
            return false;
        }
    }
}

// Reads only what is already there: the socket is non-blocking, so the first empty read ends the
// loop and wait is ignored.
void ScriptedHttpPeer::drainAvailable(Connection& connection) {
    char buffer[kReadSize];
    ssize_t count;
    short wait = 0;
    while ((count = receiveSome(connection.socket, connection.tls, buffer, sizeof(buffer), wait)) > 0) {
        std::lock_guard<std::mutex> lock(_mutex);
        connection.received.append(buffer, static_cast<size_t>(count));
    }
}

// Waits with no timeout; the stop pipe wins even when the socket is ready at the same time, and
// poll errors other than EINTR count as a stop.
bool ScriptedHttpPeer::waitFor(int socket, short events) {
    pollfd descriptors[2] = {{socket, events, 0}, {_stopRead, POLLIN, 0}};
    for (;;) {
        const int ready = poll(descriptors, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || descriptors[1].revents != 0) {
            return false;
        }
        // An error or hang-up is left to the read or write that follows to report.
        return true;
    }
}

}  // namespace peers
