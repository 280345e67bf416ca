/*
 * Serves the browser's return from sign-in on a loopback HTTP listener driven entirely by GLib
 * sources on the default main context. create binds the socket and the constructor starts a
 * listener watch. acceptConnections then gives each accepted socket two sources, a read watch and
 * a deadline, and readConnection collects bytes until LoopbackRequestHead::parse stops asking for
 * more. answerFor picks a fixed answer or hands the redirect to the flow's handler, and
 * finishConnection writes it, drains and calls closeConnection. closeConnection is the only place
 * a Connection is destroyed; it also resumes the listener watch, which is paused while
 * kMaxConnections are held.
 */
#include "app/web/LoopbackRedirectReceiver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <glib-unix.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace app::web {

namespace {

using Outcome = LoopbackRequestHead::Outcome;

// Connections the system may hold while kMaxConnections are served.
constexpr int kBacklog = 8;

constexpr char kNotFound[] = "Not found";

// Most unread input thrown away before a close (64 KiB): a close with unread input resets the connection,
// which can destroy the answer before the browser has read it.
constexpr size_t kMaxDrainBytes = 65536;

// The target without its query, for log lines: the query carries the authorisation code.
std::string pathOf(const std::string& target) {
    // With no '?', find gives npos and substr keeps the whole target.
    return target.substr(0, target.find('?'));
}

std::string errorText() {
    return std::strerror(errno);
}

}  // namespace

std::unique_ptr<LoopbackRedirectReceiver> LoopbackRedirectReceiver::create(
    platform::logline::LogLine log, std::chrono::milliseconds connectionTime) {
    // Non-blocking, so accept4, recv and send never wait; each socket is only read after GLib
    // reports it readable.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        if (log) {
            log("Sign-in receiver: no socket: " + errorText());
        }
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system pick a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // The || chain stops at the first failing call, so errno in the log line belongs to that call.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, kBacklog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (log) {
            log("Sign-in receiver: cannot listen on 127.0.0.1: " + errorText());
        }
        // The listener is closed here because no receiver exists yet to close it in its
        // destructor.
        close(listener);
        return nullptr;
    }
    return std::unique_ptr<LoopbackRedirectReceiver>(
        new LoopbackRedirectReceiver(std::move(log), connectionTime, listener, ntohs(address.sin_port)));
}

LoopbackRedirectReceiver::LoopbackRedirectReceiver(platform::logline::LogLine log,
                                                   std::chrono::milliseconds connectionTime, int listener,
                                                   uint16_t port)
    : log_(std::move(log)), connectionTime_(connectionTime), listener_(listener), port_(port) {
    watchListener();
}

LoopbackRedirectReceiver::~LoopbackRedirectReceiver() {
    // closeConnection erases the front entry on each pass. Connections are closed before the
    // listener watch is removed, because closing may have started a new listener watch; that watch
    // is then removed below.
    while (!connections_.empty()) {
        closeConnection(*connections_.front());
    }
    if (listenerWatch_ != 0) {
        g_source_remove(listenerWatch_);
    }
    close(listener_);
}

std::string LoopbackRedirectReceiver::redirectURI() const {
    return "http://127.0.0.1:" + std::to_string(port_) + kRedirectPath;
}

void LoopbackRedirectReceiver::beginFlow(FlowHandler handler) {
    flow_ = std::move(handler);
}

void LoopbackRedirectReceiver::endFlow() {
    flow_ = nullptr;
}

gboolean LoopbackRedirectReceiver::onListenerReady(gint, GIOCondition, gpointer self) {
    auto* receiver = static_cast<LoopbackRedirectReceiver*>(self);
    receiver->acceptConnections();
    // acceptConnections sets listenerWatch_ to 0 once full, and this source then ends.
    return receiver->listenerWatch_ != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean LoopbackRedirectReceiver::onConnectionReady(gint, GIOCondition, gpointer connection) {
    auto* served = static_cast<Connection*>(connection);
    // The source ends by returning G_SOURCE_REMOVE; closing must not remove it a second time.
    served->watch = 0;
    served->receiver->readConnection(*served);
    return G_SOURCE_REMOVE;
}

gboolean LoopbackRedirectReceiver::onConnectionExpired(gpointer connection) {
    auto* served = static_cast<Connection*>(connection);
    // As above: the source ends by returning G_SOURCE_REMOVE.
    served->deadline = 0;
    LoopbackRedirectReceiver* receiver = served->receiver;
    if (receiver->log_) {
        receiver->log_("Sign-in receiver: a connection sent no complete request in time");
    }
    // finishConnection closes the connection; since deadline is already 0, only the read watch is
    // removed.
    receiver->finishConnection(*served, {408, "Request Timeout", "Request timed out", {}});
    return G_SOURCE_REMOVE;
}

void LoopbackRedirectReceiver::watchListener() {
    listenerWatch_ = g_unix_fd_add(listener_, G_IO_IN, &onListenerReady, this);
}

void LoopbackRedirectReceiver::acceptConnections() {
    // Accepts until the backlog is empty (EAGAIN) or the limit is reached. With 32 served, the
    // 33rd stays queued in the system.
    while (connections_.size() < kMaxConnections) {
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            // The peer may have gone before its turn; anything else is logged and the listener kept.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && log_) {
                log_("Sign-in receiver: accept failed: " + errorText());
            }
            return;
        }
        // The Connection lives on the heap and never moves while in the list, so its address can
        // be given to GLib as the sources' user data.
        auto connection = std::make_unique<Connection>(Connection{this, socket, 0, 0, {}});
        Connection& served = *connection;
        connections_.push_back(std::move(connection));
        served.watch = g_unix_fd_add(served.socket, G_IO_IN, &onConnectionReady, &served);
        // Each connection gets its own timer from its own accept, so one slow peer doesn't shorten
        // or extend another's time.
        served.deadline = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(connectionTime_.count()),
                                             &onConnectionExpired, &served, nullptr);
    }
    // Full: the next ones wait in the backlog until a connection has ended.
    g_source_remove(listenerWatch_);
    listenerWatch_ = 0;
}

void LoopbackRedirectReceiver::readConnection(Connection& connection) {
    char buffer[4096];
    // received never grows past kMaxBytes, so an oversized head is cut at the limit and parse can
    // report it as too large.
    const size_t room = LoopbackRequestHead::kMaxBytes - connection.received.size();
    const ssize_t count = recv(connection.socket, buffer, std::min(room, sizeof(buffer)), 0);
    // Nothing to read yet, or the call was interrupted: the same connection is watched again,
    // keeping its deadline.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        connection.watch = g_unix_fd_add(connection.socket, G_IO_IN, &onConnectionReady, &connection);
        return;
    }
    // A count of 0 means the peer closed before its head was complete; it gets no answer.
    if (count <= 0) {
        if (count < 0 && log_) {
            log_("Sign-in receiver: read failed: " + errorText());
        }
        closeConnection(connection);
        return;
    }
    connection.received.append(buffer, static_cast<size_t>(count));
    LoopbackRequestHead head;
    // The whole buffer is parsed again after every read.
    const Outcome outcome = LoopbackRequestHead::parse(connection.received, head);
    if (outcome == Outcome::kIncomplete) {
        connection.watch = g_unix_fd_add(connection.socket, G_IO_IN, &onConnectionReady, &connection);
        return;
    }
    // The head is whole: its time limit is over, also when the answer's making takes long.
    g_source_remove(connection.deadline);
    connection.deadline = 0;
    finishConnection(connection, answerFor(outcome, head));
}

LoopbackRedirectReceiver::Answer LoopbackRedirectReceiver::answerFor(Outcome outcome,
                                                                     const LoopbackRequestHead& head) {
    switch (outcome) {
        case Outcome::kTooLarge:
            return {431, "Request Header Fields Too Large", "Request head too large", {}};
        case Outcome::kMalformed:
        // readConnection never passes kIncomplete here; it is listed with kMalformed so that every
        // outcome has a case.
        case Outcome::kIncomplete:
            return {400, "Bad Request", "Bad request", {}};
        case Outcome::kComplete:
            break;
    }
    if (head.method != "GET") {
        return {405, "Method Not Allowed", "Only GET is served", {}};
    }
    // Another Host means a page of some other origin reached us through a name that resolves here.
    if (head.host != "127.0.0.1:" + std::to_string(port_)) {
        return {400, "Bad Request", "Bad request", {}};
    }
    if (log_) {
        // Logged only after the method and host checks, and only the path, never the query.
        log_("Sign-in receiver: GET " + pathOf(head.target));
    }
    if (pathOf(head.target) != kRedirectPath) {
        return {404, "Not Found", kNotFound, {}};
    }
    return answerRedirect(head.target);
}

LoopbackRedirectReceiver::Answer LoopbackRedirectReceiver::answerRedirect(const std::string& target) {
    if (!flow_) {
        return {404, "Not Found", "No sign-in in progress", {}};
    }
    // A copy: the handler may end the flow, which would destroy the function while it runs.
    const FlowHandler handler = flow_;
    std::optional<std::string> location = handler("http://127.0.0.1:" + std::to_string(port_) + target);
    if (!location) {
        return {404, "Not Found", kNotFound, {}};
    }
    return {302, "Found", "Signed in", std::move(*location)};
}

void LoopbackRedirectReceiver::finishConnection(Connection& connection, const Answer& answer) {
    // The body is plain text of known length, so Content-Length is its byte count: "Not found"
    // gives 9.
    std::string reply =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(answer.body.size()) +
        "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n";
    if (!answer.location.empty()) {
        reply += "Location: " + answer.location + "\r\n";
    }
    reply += "\r\n" + answer.body;
    // A few hundred bytes fit the socket's buffer; a peer that stopped reading only loses its answer.
    const ssize_t sent = send(connection.socket, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(reply.size()) && log_) {
        log_("Sign-in receiver: the answer could not be sent whole");
    }
    // Half-closes the sending side, so the peer sees the end of the answer while unread input is
    // still drained below.
    shutdown(connection.socket, SHUT_WR);
    char unread[4096];
    // The socket is non-blocking, so this only takes what has already arrived. It stops at the
    // first empty or failed recv, at the peer's close, or after about kMaxDrainBytes.
    for (size_t drained = 0; drained < kMaxDrainBytes;) {
        const ssize_t count = recv(connection.socket, unread, sizeof(unread), 0);
        if (count <= 0) {
            break;
        }
        drained += static_cast<size_t>(count);
    }
    closeConnection(connection);
}

void LoopbackRedirectReceiver::closeConnection(Connection& connection) {
    if (connection.watch != 0) {
        g_source_remove(connection.watch);
    }
    if (connection.deadline != 0) {
        g_source_remove(connection.deadline);
    }
    close(connection.socket);
    // Destroys the Connection; the reference is dangling after this line, so nothing below may use
    // it.
    connections_.remove_if(
        [&](const std::unique_ptr<Connection>& held) { return held.get() == &connection; });
    // The listener watch is 0 only when the receiver was full. One slot has now come free, so
    // accepting resumes.
    if (listenerWatch_ == 0) {
        watchListener();
    }
}

}  // namespace app::web
