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

// Connections the system may hold while one is served.
constexpr int kBacklog = 8;

constexpr char kNotFound[] = "Not found";

// Most unread input thrown away before a close (64 KiB): a close with unread input resets the connection,
// which can destroy the answer before the browser has read it.
constexpr size_t kMaxDrainBytes = 65536;

// The target without its query, for log lines: the query carries the authorisation code.
std::string pathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

std::string errorText() {
    return std::strerror(errno);
}

}  // namespace

std::unique_ptr<LoopbackRedirectReceiver> LoopbackRedirectReceiver::create(
    platform::logline::LogLine log, std::chrono::milliseconds connectionTime) {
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
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, kBacklog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (log) {
            log("Sign-in receiver: cannot listen on 127.0.0.1: " + errorText());
        }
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
    closeConnection();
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
    receiver->acceptConnection();
    return receiver->listenerWatch_ != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean LoopbackRedirectReceiver::onConnectionReady(gint, GIOCondition, gpointer self) {
    auto* receiver = static_cast<LoopbackRedirectReceiver*>(self);
    receiver->readConnection();
    return receiver->connectionWatch_ != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean LoopbackRedirectReceiver::onConnectionExpired(gpointer self) {
    auto* receiver = static_cast<LoopbackRedirectReceiver*>(self);
    // The source ends by returning G_SOURCE_REMOVE; closing must not remove it a second time.
    receiver->connectionTimer_ = 0;
    if (receiver->log_) {
        receiver->log_("Sign-in receiver: a connection sent no complete request in time");
    }
    receiver->finishConnection({408, "Request Timeout", "Request timed out", {}});
    return G_SOURCE_REMOVE;
}

void LoopbackRedirectReceiver::watchListener() {
    listenerWatch_ = g_unix_fd_add(listener_, G_IO_IN, &onListenerReady, this);
}

void LoopbackRedirectReceiver::acceptConnection() {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
        // The peer may have gone before its turn; anything else is logged and the listener kept.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && log_) {
            log_("Sign-in receiver: accept failed: " + errorText());
        }
        return;
    }
    // One connection at a time: the next ones wait in the backlog until this one is done.
    g_source_remove(listenerWatch_);
    listenerWatch_ = 0;
    connection_ = connection;
    received_.clear();
    connectionWatch_ = g_unix_fd_add(connection_, G_IO_IN, &onConnectionReady, this);
    connectionTimer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(connectionTime_.count()),
                                          &onConnectionExpired, this, nullptr);
}

void LoopbackRedirectReceiver::readConnection() {
    char buffer[4096];
    const size_t room = LoopbackRequestHead::kMaxBytes - received_.size();
    const ssize_t count = recv(connection_, buffer, std::min(room, sizeof(buffer)), 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        if (count < 0 && log_) {
            log_("Sign-in receiver: read failed: " + errorText());
        }
        closeConnection();
        return;
    }
    received_.append(buffer, static_cast<size_t>(count));
    LoopbackRequestHead head;
    const Outcome outcome = LoopbackRequestHead::parse(received_, head);
    if (outcome != Outcome::kIncomplete) {
        finishConnection(answerFor(outcome, head));
    }
}

LoopbackRedirectReceiver::Answer LoopbackRedirectReceiver::answerFor(Outcome outcome,
                                                                     const LoopbackRequestHead& head) {
    switch (outcome) {
        case Outcome::kTooLarge:
            return {431, "Request Header Fields Too Large", "Request head too large", {}};
        case Outcome::kMalformed:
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

void LoopbackRedirectReceiver::finishConnection(const Answer& answer) {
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
    const ssize_t sent = send(connection_, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(reply.size()) && log_) {
        log_("Sign-in receiver: the answer could not be sent whole");
    }
    shutdown(connection_, SHUT_WR);
    char unread[4096];
    for (size_t drained = 0; drained < kMaxDrainBytes;) {
        const ssize_t count = recv(connection_, unread, sizeof(unread), 0);
        if (count <= 0) {
            break;
        }
        drained += static_cast<size_t>(count);
    }
    closeConnection();
}

void LoopbackRedirectReceiver::closeConnection() {
    if (connection_ < 0) {
        return;
    }
    if (connectionWatch_ != 0) {
        g_source_remove(connectionWatch_);
        connectionWatch_ = 0;
    }
    if (connectionTimer_ != 0) {
        g_source_remove(connectionTimer_);
        connectionTimer_ = 0;
    }
    close(connection_);
    connection_ = -1;
    received_.clear();
    watchListener();
}

}  // namespace app::web
