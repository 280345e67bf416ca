#include "peers/ffo/ScriptedFfoPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace peers {

namespace {

// How long waitForRequests waits before giving up.
constexpr std::chrono::seconds kPatience{10};
// Tries at finding one port free on every listening address.
constexpr int kPortTries = 20;
// The most listeners: 127.0.0.1 to 127.0.0.3.
constexpr size_t kMaxListeners = 3;
// The size of one channel unit.
constexpr size_t kUnitSize = 4;
// Bytes of each further write of a flood.
constexpr size_t kFloodChunk = 1024;

// A listening socket on 127.0.0.<index + 1>:port (0: a port the system chooses); -1 on failure.
int listenAt(size_t index, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<uint32_t>(index));
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns 0 on failure, which listenAll treats as a failed try.
uint16_t portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// Loops over partial sends. MSG_NOSIGNAL turns a write to a vanished client into an error rather
// than SIGPIPE; an error or a zero-byte send gives false.
bool sendAll(int fd, const char* data, size_t length, int flags) {
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, flags | MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

// An empty list, more than kMaxListeners addresses, any empty Scripts, or a failed pipe or bind
// returns early with no acceptor thread started.
ScriptedFfoPeer::ScriptedFfoPeer(std::vector<Scripts> byAddress) {
    if (byAddress.empty() || byAddress.size() > kMaxListeners) {
        return;
    }
    for (Scripts& scripts : byAddress) {
        if (scripts.empty()) {
            return;
        }
        _listeners.push_back(Listener{-1, std::move(scripts), 0});
    }
    // Nothing ever reads the stop byte back out, so once it is written the pipe stays readable for
    // every poll that watches _stopRead.
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        return;
    }
    _stopRead = stop[0];
    _stopWrite = stop[1];
    if (!listenAll()) {
        return;
    }
    _acceptor = std::thread([this] { acceptLoop(); });
}

// Stops the acceptor first, so that no connection or server thread is added while the rest is torn
// down.
ScriptedFfoPeer::~ScriptedFfoPeer() {
    if (_stopWrite >= 0) {
        const char byte = 0;
        (void)!::write(_stopWrite, &byte, 1);
    }
    if (_acceptor.joinable()) {
        _acceptor.join();
    }
    // Before the connections end: a client that reconnects once its connection ends must find
    // nobody listening, not a backlog that resets it.
    for (const Listener& listener : _listeners) {
        if (listener.socket >= 0) {
            ::close(listener.socket);
        }
    }
    {
        // Wakes a server blocked in a write that its client no longer reads.
        std::lock_guard<std::mutex> guard(_mutex);
        for (const int connection : _connections) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    // Each server ends, either through the stop pipe or through the shutdown above.
    for (std::thread& server : _servers) {
        server.join();
    }
    for (const int fd : {_stopRead, _stopWrite}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string ScriptedFfoPeer::address(size_t index) {
    return "127.0.0." + std::to_string(index + 1);
}

std::vector<std::string> ScriptedFfoPeer::requests() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _requests;
}

// True as soon as count requests are recorded, false after kPatience. A request cut short by the
// client counts too.
bool ScriptedFfoPeer::waitForRequests(size_t count) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, kPatience, [&] { return _requests.size() >= count; });
}

size_t ScriptedFfoPeer::connections() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _accepted;
}

bool ScriptedFfoPeer::listenAll() {
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        bool all = true;
        uint16_t port = 0;
        for (size_t index = 0; index < _listeners.size() && all; ++index) {
            _listeners[index].socket = listenAt(index, port);
            all = _listeners[index].socket >= 0;
            if (all && index == 0) {
                port = portOf(_listeners[0].socket);
                all = port != 0;
            }
        }
        if (all) {
            _port = port;
            return true;
        }
        // Another program holds the port on a later address: start again at another port.
        for (Listener& listener : _listeners) {
            if (listener.socket >= 0) {
                ::close(listener.socket);
                listener.socket = -1;
            }
        }
    }
    return false;
}

// The listeners occupy watched[0..n-1] in _listeners order, and the stop pipe comes last, so
// watched.back() is the stop pipe.
void ScriptedFfoPeer::acceptLoop() {
    std::vector<pollfd> watched;
    for (const Listener& listener : _listeners) {
        watched.push_back(pollfd{listener.socket, POLLIN, 0});
    }
    watched.push_back(pollfd{_stopRead, POLLIN, 0});
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is checked before accepting, so connections still pending when the stop byte
        // arrives are never accepted.
        if (watched.back().revents != 0) {
            return;
        }
        for (size_t index = 0; index < _listeners.size(); ++index) {
            if (watched[index].revents == 0) {
                continue;
            }
            const int connection = ::accept4(_listeners[index].socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            const int on = 1;
            (void)setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            Listener& listener = _listeners[index];
            // Each further connection takes the next script, and the last one repeats. With two
            // scripts, the third and later connections all get the second script.
            FfoScript script = listener.scripts[std::min(listener.next, listener.scripts.size() - 1)];
            ++listener.next;
            // listener.next is touched only by this thread, so the lock is needed only for the
            // shared state.
            std::lock_guard<std::mutex> guard(_mutex);
            _connections.push_back(connection);
            ++_accepted;
            _servers.emplace_back([this, connection, script] { serve(connection, script); });
        }
    }
}

// The connection leaves _connections under the lock before it is closed, so the destructor never
// shuts down a descriptor number that has since been reused.
void ScriptedFfoPeer::serve(int connection, FfoScript script) {
    if (readRequest(connection)) {
        sendReply(connection, script);
        switch (script.after) {
            case FfoScript::After::eEcho:
            case FfoScript::After::eCorruptEcho:
                echo(connection, script);
                break;
            case FfoScript::After::eFlood:
                flood(connection);
                break;
            case FfoScript::After::eSilence:
            // For eClose, sendReply has already shut the write side. This loop just drains input
            // until the client closes.
            case FfoScript::After::eClose:
                // Until the client goes or the peer stops.
                while (waitReadable(connection)) {
                    char discard[256];
                    if (::recv(connection, discard, sizeof(discard), 0) <= 0) {
                        break;
                    }
                }
                break;
        }
    }
    std::lock_guard<std::mutex> guard(_mutex);
    for (auto it = _connections.begin(); it != _connections.end(); ++it) {
        if (*it == connection) {
            _connections.erase(it);
            break;
        }
    }
    ::close(connection);
}

// Reads exactly kRequestLength bytes. Each recv is limited to what remains, so bytes past the
// request stay queued for echo. What arrived is recorded even when the client closes early, in
// which case false is returned; a stop or poll failure returns without recording anything.
bool ScriptedFfoPeer::readRequest(int connection) {
    std::string request;
    bool open = true;
    while (request.size() < kRequestLength && open) {
        if (!waitReadable(connection)) {
            return false;
        }
        char buffer[kRequestLength];
        const ssize_t got = ::recv(connection, buffer, kRequestLength - request.size(), 0);
        open = got > 0;
        if (open) {
            request.append(buffer, static_cast<size_t>(got));
        }
    }
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _requests.push_back(request);
    }
    _changed.notify_all();
    return open;
}

// With bytewise, each byte goes out in its own send call.
void ScriptedFfoPeer::sendReply(int connection, const FfoScript& script) {
    if (script.bytewise) {
        for (const char byte : script.reply) {
            if (!sendAll(connection, &byte, 1, 0)) {
                return;
            }
        }
    } else if (script.after == FfoScript::After::eClose) {
        // Held back and sent with the end of the stream in one segment, so the client finds both at
        // once rather than perhaps reading the answer before the end has arrived.
        (void)sendAll(connection, script.reply.data(), script.reply.size(), MSG_MORE);
    } else if (script.after == FfoScript::After::eFlood) {
        // One write, so the flood is there by the time the client has read the answer.
        const std::string data = script.reply + std::string(script.floodBytes, 'x');
        (void)sendAll(connection, data.data(), data.size(), 0);
    } else {
        (void)sendAll(connection, script.reply.data(), script.reply.size(), 0);
    }
    // For eClose this releases the reply held back by MSG_MORE, together with the end of the
    // stream.
    if (script.after == FfoScript::After::eClose) {
        ::shutdown(connection, SHUT_WR);
    }
}

// Echoes in kUnitSize units, keeping a partial unit until it completes. For example, 10 bytes
// received gives two units echoed and 2 bytes left pending.
void ScriptedFfoPeer::echo(int connection, const FfoScript& script) {
    std::string pending;
    while (waitReadable(connection)) {
        char buffer[1024];
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return;
        }
        pending.append(buffer, static_cast<size_t>(got));
        while (pending.size() >= kUnitSize) {
            std::string unit = pending.substr(0, kUnitSize);
            pending.erase(0, kUnitSize);
            if (script.echoDelayMs != 0) {
                // The poll on the stop pipe serves as a sleep that stop interrupts. It ends the
                // echo on stop or on a poll error.
                pollfd stop{_stopRead, POLLIN, 0};
                if (::poll(&stop, 1, static_cast<int>(script.echoDelayMs)) != 0) {
                    return;
                }
            }
            if (script.after == FfoScript::After::eCorruptEcho) {
                // Every echoed unit has its first byte replaced.
                unit[0] = 'X';
            }
            if (!sendAll(connection, unit.data(), unit.size(), 0)) {
                return;
            }
        }
    }
}

// Before each chunk it checks the stop pipe without waiting. It ends when a send fails because the
// client is gone or the destructor shut the socket.
void ScriptedFfoPeer::flood(int connection) {
    const std::string chunk(kFloodChunk, 'x');
    for (;;) {
        pollfd stop{_stopRead, POLLIN, 0};
        if (::poll(&stop, 1, 0) != 0 || !sendAll(connection, chunk.data(), chunk.size(), 0)) {
            return;
        }
    }
}

// False on stop or on a poll error. True when the connection has input, or when it has hung up or
// failed, since poll reports those as ready; recv then sees 0 or an error.
bool ScriptedFfoPeer::waitReadable(int connection) const {
    pollfd watched[2] = {{connection, POLLIN, 0}, {_stopRead, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 && watched[1].revents == 0;
    }
}

}  // namespace peers
