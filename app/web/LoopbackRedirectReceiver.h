// Receives the browser's return from the service's sign-in pages on a loopback port: the address the
// sign-in redirects to is http://127.0.0.1:PORT/... on this receiver. It listens on 127.0.0.1 only, serves
// up to kMaxConnections connections side by side, each reading one GET head of at most 8 KiB within a time
// limit of its own, and answers it and closes; a local program that connects and sends nothing holds up no
// other connection. A redirect to the sign-in path during a flow goes to the flow's handler, which
// decides the answer; everything else gets a fixed answer. Every answer forbids caching and referrers, and no
// log line holds a query (it carries the authorisation code).
//
// Made and used on the main thread; the sockets are watched on GLib's default main context, so connections
// are served only while that context runs (the application's main loop).
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "app/web/LoopbackRequestHead.h"
#include "platform/logline/LogLine.h"

namespace app::web {

class LoopbackRedirectReceiver {
public:
    // Answers a redirect reaching the receiver during a flow, given its full address (http://127.0.0.1:PORT
    // and the target, query included): the address to send the browser on to (302), or none for a 404
    // page (the redirect was not the flow's end). Runs on the main thread; may end the flow.
    using FlowHandler = std::function<std::optional<std::string>(const std::string& address)>;

    // The path the sign-in redirects to.
    static constexpr char kRedirectPath[] = "/builds/calendarintegration/mac/PLV/SignedIn.html";
    // Time one connection has to send its head (5 s).
    static constexpr std::chrono::milliseconds kConnectionTime{5000};
    // Connections served at once: 32. Further ones wait in the system's queue until one has ended.
    static constexpr size_t kMaxConnections = 32;

    // Listens on 127.0.0.1 on a port the system picks. None, with a log line, when no socket could be
    // bound. log takes the receiver's lines; connectionTime bounds each connection.
    static std::unique_ptr<LoopbackRedirectReceiver> create(
        platform::logline::LogLine log, std::chrono::milliseconds connectionTime = kConnectionTime);
    // Stops listening and drops the connections in progress without an answer.
    ~LoopbackRedirectReceiver();
    LoopbackRedirectReceiver(const LoopbackRedirectReceiver&) = delete;
    LoopbackRedirectReceiver& operator=(const LoopbackRedirectReceiver&) = delete;

    // The port listened on.
    uint16_t port() const { return port_; }
    // http://127.0.0.1:PORT followed by kRedirectPath.
    std::string redirectURI() const;

    // Starts a flow: from now on redirects go to handler. A flow already running is replaced.
    void beginFlow(FlowHandler handler);
    // Ends the flow: redirects get "No sign-in in progress" again. Nothing when none runs.
    void endFlow();
    bool inFlow() const { return static_cast<bool>(flow_); }

private:
    // One answer: its status line's code and reason, body and, for a redirect, its Location.
    struct Answer {
        int status;
        const char* reason;
        std::string body;
        std::string location;
    };
    // One connection served: its socket and the sources that watch it. Owned by connections_.
    struct Connection {
        LoopbackRedirectReceiver* receiver;  // raw: the owner
        int socket;                          // owned
        guint watch = 0;                     // source watching socket; 0 once removed
        guint deadline = 0;                  // source of the connection's time limit; 0 once removed
        std::string received;                // the head's bytes so far, at most kMaxBytes
    };

    LoopbackRedirectReceiver(platform::logline::LogLine log, std::chrono::milliseconds connectionTime,
                             int listener, uint16_t port);

    static gboolean onListenerReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean onConnectionReady(gint fd, GIOCondition condition, gpointer connection);
    static gboolean onConnectionExpired(gpointer connection);

    void watchListener();
    // Accepts the connections waiting, as long as fewer than kMaxConnections are served.
    void acceptConnections();
    // Reads what the connection sent; answers once its head is complete.
    void readConnection(Connection& connection);
    Answer answerFor(LoopbackRequestHead::Outcome outcome, const LoopbackRequestHead& head);
    Answer answerRedirect(const std::string& target);
    // Sends the answer (best effort: a peer that does not read loses it) and closes the connection.
    void finishConnection(Connection& connection, const Answer& answer);
    // Closes the connection and lets it go; the listener is watched again when it was full.
    void closeConnection(Connection& connection);

    platform::logline::LogLine log_;            // may be empty
    std::chrono::milliseconds connectionTime_;  // time each connection has for its head
    int listener_ = -1;                         // owned listening socket
    uint16_t port_ = 0;                         // the listener's port
    guint listenerWatch_ = 0;  // source watching listener_, 0 while kMaxConnections are served
    std::list<std::unique_ptr<Connection>> connections_;  // those served, oldest first
    FlowHandler flow_;                                    // empty outside a flow
};

}  // namespace app::web
