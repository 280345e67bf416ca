/*
 * Tests the receiver over real loopback sockets, with each "browser" on its own thread while the
 * test thread runs GLib's default main context. BrowserClient connects, sends its chunks and reads
 * until the receiver closes. serve iterates the context until every client has finished. The
 * fixture's log collects the receiver's lines, which lets tests count time-outs and check that no
 * query was logged. The cases cover each fixed answer, the handler's 302 and 404, a handler ending
 * its own flow, connections served side by side, and per-connection time limits.
 */
#include "app/web/LoopbackRedirectReceiver.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace app::web {
namespace {

// A browser stand-in on its own thread: connects, sends its chunks and reads the answer to the end. The
// receive time-out only guards a hung test.
class BrowserClient {
public:
    // The promise moves into the thread, and the future stays here for awaitConnected.
    BrowserClient(uint16_t port, std::vector<std::string> chunks) {
        std::promise<void> connected;
        connected_ = connected.get_future();
        thread_ =
            std::thread([this, port, chunks = std::move(chunks), connected = std::move(connected)]() mutable {
                run(port, chunks, connected);
                done_ = true;
                // Wakes the default context so a blocking iteration in serve returns and rechecks
                // done().
                g_main_context_wakeup(nullptr);
            });
    }
    ~BrowserClient() { thread_.join(); }

    // Returns once the connection is in the receiver's backlog and the chunks are sent.
    void awaitConnected() { connected_.wait(); }
    bool done() const { return done_; }
    // The whole answer; read only after done().
    const std::string& reply() const { return reply_; }

private:
    void run(uint16_t port, const std::vector<std::string>& chunks, std::promise<void>& connected) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A 60-second receive time-out, so the thread ends even if the receiver never answers or
        // closes.
        timeval guard{60, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            for (const std::string& chunk : chunks) {
                send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            }
            // Set after the sends, so awaitConnected returns only once the bytes are on their way.
            connected.set_value();
            char buffer[4096];
            // Reads until recv returns 0, meaning the receiver closed, or -1 on error or the guard
            // time-out.
            for (ssize_t count; (count = recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
                reply_.append(buffer, static_cast<size_t>(count));
            }
        } else {
            // Set on a failed connect too, so awaitConnected never hangs; the reply then stays
            // empty.
            connected.set_value();
        }
        close(fd);
    }

    std::future<void> connected_;
    std::atomic<bool> done_{false};
    std::string reply_;
    std::thread thread_;
};

class LoopbackRedirectReceiverTest : public ::testing::Test {
protected:
    void makeReceiver(std::chrono::milliseconds connectionTime = LoopbackRedirectReceiver::kConnectionTime) {
        receiver_ = LoopbackRedirectReceiver::create(
            [this](const std::string& line) { heard_.push_back(line); }, connectionTime);
        ASSERT_NE(nullptr, receiver_);
    }

    // Runs the default main context until every client has its answer.
    static void serve(const std::vector<BrowserClient*>& clients) {
        auto allDone = [&] {
            for (const BrowserClient* client : clients) {
                if (!client->done()) {
                    return false;
                }
            }
            return true;
        };
        while (!allDone()) {
            // Blocks until some source is ready or a client's wakeup arrives, so the loop doesn't
            // spin.
            g_main_context_iteration(nullptr, TRUE);
        }
    }

    // One request, one answer: the client is joined when it goes out of scope, after serve has
    // seen it done.
    std::string exchange(const std::string& request) {
        BrowserClient client(receiver_->port(), {request});
        serve({&client});
        return client.reply();
    }

    std::string get(const std::string& target, const std::string& host) {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: test\r\n\r\n";
    }
    std::string ownHost() const { return "127.0.0.1:" + std::to_string(receiver_->port()); }

    bool heardContaining(const std::string& text) const {
        for (const std::string& line : heard_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> heard_;  // the receiver's log lines and the flow's calls, in order
    std::unique_ptr<LoopbackRedirectReceiver> receiver_;
};

TEST_F(LoopbackRedirectReceiverTest, ListensOnLoopbackAndNamesItsRedirectAddress) {
    makeReceiver();
    EXPECT_NE(0, receiver_->port());
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(receiver_->port()) +
                  "/builds/calendarintegration/mac/PLV/SignedIn.html",
              receiver_->redirectURI());
}

TEST_F(LoopbackRedirectReceiverTest, AnswersEachRequestAsItsKindRequires) {
    makeReceiver();
    const std::string signedIn = "/builds/calendarintegration/mac/PLV/SignedIn.html";
    struct Case {
        const char* name;
        bool inFlow;
        std::function<std::string()> request;
        const char* statusLine;
        const char* body;
        bool reachesFlow;
    };
    // Each request is built lazily, so ownHost() uses the receiver's port at run time.
    const std::vector<Case> cases = {
        {"outside a flow", false, [&] { return get(signedIn + "?code=abc", ownHost()); },
         "HTTP/1.1 404 Not Found", "No sign-in in progress", false},
        {"POST", true, [&] { return "POST " + signedIn + " HTTP/1.1\r\nHost: " + ownHost() + "\r\n\r\n"; },
         "HTTP/1.1 405 Method Not Allowed", "Only GET is served", false},
        {"head beyond 8 KiB", true,
         [&] {
             // About 9000 bytes with no blank line: the head goes past the receiver's limit before
             // it could be complete.
             return "GET " + signedIn + " HTTP/1.1\r\nHost: " + ownHost() +
                    "\r\nX: " + std::string(9000, 'a');
         },
         "HTTP/1.1 431 Request Header Fields Too Large", "Request head too large", false},
        {"another host name", true,
         [&] { return get(signedIn, "localhost:" + std::to_string(receiver_->port())); },
         "HTTP/1.1 400 Bad Request", "Bad request", false},
        {"another port", true, [&] { return get(signedIn, "127.0.0.1:1"); }, "HTTP/1.1 400 Bad Request",
         "Bad request", false},
        {"no Host", true, [&] { return "GET " + signedIn + " HTTP/1.1\r\n\r\n"; }, "HTTP/1.1 400 Bad Request",
         "Bad request", false},
        {"not HTTP", true, [&] { return std::string("hello\r\n\r\n"); }, "HTTP/1.1 400 Bad Request",
         "Bad request", false},
        {"the browser's icon", true, [&] { return get("/favicon.ico", ownHost()); }, "HTTP/1.1 404 Not Found",
         "Not found", false},
        {"a redirect the flow takes", true, [&] { return get(signedIn + "?code=abc&state=s", ownHost()); },
         "HTTP/1.1 302 Found", "Signed in", true},
        {"a redirect the flow leaves", true, [&] { return get(signedIn + "?error=later", ownHost()); },
         "HTTP/1.1 404 Not Found", "Not found", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> reached;
        // The same receiver serves every case, so the flow is set or cleared before each one.
        if (c.inFlow) {
            receiver_->beginFlow([&](const std::string& address) -> std::optional<std::string> {
                reached.push_back(address);
                if (address.find("code=") != std::string::npos) {
                    return std::string("https://content.example/SignedIn.html");
                }
                return std::nullopt;
            });
        } else {
            receiver_->endFlow();
        }
        const std::string reply = exchange(c.request());
        // rfind(…, 0) == 0 checks that the reply starts with the status line.
        EXPECT_EQ(0u, reply.rfind(std::string(c.statusLine) + "\r\n", 0)) << reply;
        EXPECT_NE(std::string::npos, reply.find("\r\nCache-Control: no-store\r\n")) << reply;
        EXPECT_NE(std::string::npos, reply.find("\r\nReferrer-Policy: no-referrer\r\n")) << reply;
        // The body is everything after the first blank line.
        EXPECT_EQ(c.body, reply.substr(reply.find("\r\n\r\n") + 4));
        ASSERT_EQ(c.reachesFlow ? 1u : 0u, reached.size());
        if (c.reachesFlow) {
            const std::string request = c.request();
            // The request starts with "GET ", 4 characters, and the target runs to " HTTP/".
            const std::string target = request.substr(4, request.find(" HTTP/") - 4);
            EXPECT_EQ("http://" + ownHost() + target, reached[0]);
        }
        // A Location header appears exactly when the answer is the 302.
        EXPECT_EQ(std::string(c.statusLine) == "HTTP/1.1 302 Found",
                  reply.find("\r\nLocation: https://content.example/SignedIn.html\r\n") != std::string::npos);
    }
    // The queries reach the flow's handler but must not appear in any log line.
    EXPECT_FALSE(heardContaining("code=")) << "a query reached the log";
    EXPECT_FALSE(heardContaining("error=later")) << "a query reached the log";
}

TEST_F(LoopbackRedirectReceiverTest, AHandlerMayEndItsFlowAndLaterRedirectsFindNone) {
    makeReceiver();
    receiver_->beginFlow([this](const std::string&) -> std::optional<std::string> {
        receiver_->endFlow();
        return std::string("https://content.example/SignedIn.html");
    });
    const std::string target = std::string(LoopbackRedirectReceiver::kRedirectPath) + "?code=1";
    // The handler ends the flow while it runs and still returns its address, so the first redirect
    // gets 302.
    EXPECT_EQ(0u, exchange(get(target, ownHost())).rfind("HTTP/1.1 302 Found\r\n", 0));
    EXPECT_FALSE(receiver_->inFlow());
    const std::string second = exchange(get(target, ownHost()));
    EXPECT_EQ(0u, second.rfind("HTTP/1.1 404 Not Found\r\n", 0)) << second;
    EXPECT_NE(std::string::npos, second.find("No sign-in in progress"));
}

// A client that sends part of its head and stops holds up no other connection: one behind it is served at
// once, while the slow one waits for the rest of its time (here far longer than the test).
TEST_F(LoopbackRedirectReceiverTest, ServesConnectionsSideBySide) {
    // Ten minutes, so the slow connection cannot time out during the test.
    makeReceiver(std::chrono::seconds(600));
    receiver_->beginFlow([this](const std::string&) -> std::optional<std::string> {
        heard_.push_back("flow");
        return std::nullopt;
    });
    BrowserClient slow(receiver_->port(), {"GET / HTTP/1.1\r\nHost: "});
    // Waits until the slow client has connected and sent its partial head, so it is accepted
    // before the second client.
    slow.awaitConnected();
    BrowserClient next(receiver_->port(), {get(LoopbackRedirectReceiver::kRedirectPath, ownHost())});
    serve({&next});
    EXPECT_EQ(0u, next.reply().rfind("HTTP/1.1 404 Not Found\r\n", 0)) << next.reply();
    EXPECT_NE(std::find(heard_.begin(), heard_.end(), "flow"), heard_.end());
    // Still waiting: the receiver neither answered nor closed it.
    EXPECT_FALSE(slow.done());

    // Going, the receiver drops the slow connection without an answer.
    receiver_.reset();
    serve({&slow});
    EXPECT_EQ("", slow.reply());
}

// Each connection has its time from its own start: a slow one gets 408 when its own time is up.
TEST_F(LoopbackRedirectReceiverTest, EndsASlowConnectionAtItsOwnTime) {
    // 100 ms, so both partial heads time out quickly.
    makeReceiver(std::chrono::milliseconds(100));
    BrowserClient slow(receiver_->port(), {"GET / HTTP/1.1\r\nHost: "});
    BrowserClient slower(receiver_->port(), {"GET"});
    serve({&slow, &slower});
    for (const BrowserClient* client : {&slow, &slower}) {
        EXPECT_EQ(0u, client->reply().rfind("HTTP/1.1 408 Request Timeout\r\n", 0)) << client->reply();
    }
    // One log line per expired connection.
    EXPECT_EQ(2, std::count_if(heard_.begin(), heard_.end(), [](const std::string& line) {
                  return line.find("sent no complete request in time") != std::string::npos;
              }));
}

}  // namespace
}  // namespace app::web
