// The library's stop against the host's callbacks, through the exported functions over real loopback
// peers: every callback the stop can run (the stop's own 2007, a session's shutdown's 2035, an outcome,
// a log record or a request body the host is still handling) doing what a host may do there, with terminate
// called on a host thread or from inside another handler. When terminate returns, every operation has heard
// its one outcome, and the host, which frees its handlers then, is never called again; no terminate
// waits for itself or deadlocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/PublicHttpRig.h"
#include "tests/support/CallbackLog.h"

// A namespace of its own: the folder's tests are compiled as one unit.
namespace qdtest::librarystop {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using vantor::http::eHttpMethodGet;
using vantor::types::RefPtr;

// Only a broken run comes near it.
constexpr std::chrono::seconds kSafetyBound{60};
constexpr uint32_t kPatientMs = 60000;
// How long a test watches a stop held by a handler that does not return: longer than the 5 s after
// which the stop once gave up on such a handler.
constexpr std::chrono::seconds kHeldSpan{6};
// How long a test watches a stop under way while the host is inside a callback: a stop that did not
// wait for the callback would have returned by then.
constexpr std::chrono::seconds kUnderWaySpan{1};

// The callback of the stop that does what the row says.
enum class Callback {
    kStop2007,        // a token consumer whose sign-in never ends, told by the stop itself
    kShutdown2035,    // a request in flight, ended by its session's shutdown
    kRunningOutcome,  // a response handler the host is still inside as the stop begins
    kRunningLog,      // a log listener the host is still inside as the stop begins
    kRunningStream,   // a request body the host is still filling as the stop begins
};
enum class Does {
    kReturns,
    kTakesAWhile,
    kBlocksUntilReleased,
    kCallsTerminate,
    kCallsInitialize,
    kStartsARequest,
    kLetsGo
};
enum class Where { kHostThread, kHandler };

// Set once; waited for with a bound.
class Signal {
public:
    void set() {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
        changed_.notify_all();
    }
    // Whether it was set by the end of bound.
    bool waitFor(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, bound, [this] { return set_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};

// What the host's callbacks of one row share: what they heard, what the probe did, and whether the
// host has freed them (set by the thread whose terminate returned, at once), after which every call
// counts as one too many.
class Host {
public:
    // A probe that holds first waits for the latch before it does anything: the host is inside it as
    // the stop begins.
    Host(Does does, std::string probe, bool holdsFirst)
        : does_(does), probe_(std::move(probe)), holdsFirst_(holdsFirst) {}

    // A call of who's with what it heard; the probe's first call does what the row says.
    void call(const std::string& who, const std::string& line) {
        if (freed->load()) {
            ++callsAfter;
            return;
        }
        heard.add(who + " " + line);
        if (who == probe_ && !acted_.exchange(true)) {
            act();
        }
    }

    CallbackLog heard;    // "<who> <line>" per call before terminate returned
    CallbackLog entered;  // "entered" once the probe waits for the latch
    CallbackLog did;      // what the probe's action came to
    Signal latch;         // released by the test
    // Shared with the thread that stops, which may outlive a row whose stop never returns.
    const std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> callsAfter{0};
    // Set by the row before the stop: a request the probe starts, and what it lets go of.
    std::function<vantor::RCode()> startRequest;
    std::function<void()> letGo;

private:
    void act() {
        if (holdsFirst_ || does_ == Does::kTakesAWhile || does_ == Does::kBlocksUntilReleased) {
            entered.add("entered");
            static_cast<void>(latch.waitFor(kSafetyBound));
        }
        switch (does_) {
            case Does::kReturns:
            case Does::kTakesAWhile:
            case Does::kBlocksUntilReleased:
                break;
            case Does::kCallsTerminate:
                vantor::auth::terminate();
                did.add("terminate returned");
                break;
            case Does::kCallsInitialize:
                did.add("initialize " + std::to_string(vantor::auth::initialize({false, false, nullptr})));
                break;
            case Does::kStartsARequest:
                did.add("request " + std::to_string(startRequest()));
                break;
            case Does::kLetsGo:
                letGo();
                did.add("let go");
                break;
        }
    }

    const Does does_;
    const std::string probe_;
    const bool holdsFirst_;
    std::atomic<bool> acted_{false};
};

class SimpleProbe : public vantor::http::IHttpSimpleResponseHandler {
public:
    SimpleProbe(Host& host, std::string name) : host_(host), name_(std::move(name)) {}
    void onResponseReceived(vantor::http::IHttpResponse* response, const void*, size_t) override {
        host_.call(name_, "response " + std::to_string(response->code()));
    }
    void onFailure(vantor::types::IResult* result) override {
        host_.call(name_, "failure " + std::to_string(result->code()) + " " + result->reason());
    }

private:
    Host& host_;
    const std::string name_;
};

class TokenProbe : public vantor::auth::IHttpTokenConsumer {
public:
    explicit TokenProbe(Host& host) : host_(host) {}
    void acceptTokenAgent(vantor::auth::IHttpTokenAgent*) override { host_.call("token", "agent"); }
    void authorizationFailed(vantor::types::IResult* failure) override {
        host_.call("token", "failure " + std::to_string(failure->code()) + " " + failure->reason());
    }

private:
    Host& host_;
};

// Every record goes by; an armed listener takes the next one as the probe's call.
class LogProbe : public vantor::logging::ILogEventListener {
public:
    explicit LogProbe(Host& host) : host_(host) {}
    void onLog(vantor::logging::ILogEvent*) override {
        if (host_.freed->load()) {
            ++host_.callsAfter;
        } else if (armed.exchange(false)) {
            host_.call("log", "record");
        }
    }
    std::atomic<bool> armed{false};

private:
    Host& host_;
};

// Keeps the consumer of every request for credentials and never answers: a sign-in that never ends.
class SilentSource : public vantor::auth::custom::ICustomCredentialsSource {
public:
    explicit SilentSource(Host& host) : host_(host) {}
    void requestCredentials(const char*, vantor::auth::ICredentialsConsumer* consumer) override {
        if (host_.freed->load()) {
            ++host_.callsAfter;
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        consumers_.emplace_back();
        consumers_.back().reset(consumer);
        asked.add("asked");
    }
    void letGo() {
        std::lock_guard<std::mutex> guard(lock_);
        consumers_.clear();
    }
    CallbackLog asked;

private:
    Host& host_;
    std::mutex lock_;
    std::vector<RefPtr<vantor::auth::ICredentialsConsumer>> consumers_;
};

// A request body the host fills: its first chunk is the probe's call, on the library's body thread.
class StreamProbe : public vantor::http::IHttpContentStream {
public:
    explicit StreamProbe(Host& host) : host_(host) {}
    bool hasFixedSize() override {
        countIfFreed();
        return false;
    }
    uint64_t totalSize() override {
        countIfFreed();
        return 0;
    }
    vantor::RCode getDataChunk(size_t, void*, size_t& filled) override {
        host_.call("stream", "chunk");
        filled = 0;
        return vantor::kRCodeEnd;
    }
    vantor::RCode rewind() override {
        countIfFreed();
        return vantor::kRCodeSuccess;
    }

private:
    void countIfFreed() {
        if (host_.freed->load()) {
            ++host_.callsAfter;
        }
    }

    Host& host_;
};

// Stops the library, then at once frees the host's objects as a host would, and says it returned.
void stopAndFree(const std::shared_ptr<std::atomic<bool>>& freed, const std::shared_ptr<Signal>& returned) {
    vantor::auth::terminate();
    *freed = true;
    returned->set();
}

// Another handler that stops the library from inside its outcome.
class StoppingHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    StoppingHandler(std::shared_ptr<std::atomic<bool>> freed, std::shared_ptr<Signal> returned)
        : freed_(std::move(freed)), returned_(std::move(returned)) {}
    void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {
        stopAndFree(freed_, returned_);
    }
    void onFailure(vantor::types::IResult*) override {}

private:
    const std::shared_ptr<std::atomic<bool>> freed_;
    const std::shared_ptr<Signal> returned_;
};

// Whether the library's stop began within the bound: its factories answer 2007 from its first step.
bool stopUnderWay() {
    const auto bound = std::chrono::steady_clock::now() + kSafetyBound;
    while (std::chrono::steady_clock::now() < bound) {
        RefPtr<vantor::http::IHttpRequest> request;
        if (vantor::http::createRequest(request.ref()) == 2007u) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

struct Row {
    Callback callback;
    Does does;
    Where where;
};

std::string describe(const Row& row) {
    static const char* const callbacks[] = {"2007 from the stop", "2035 from the shutdown",
                                            "a running outcome", "a running log listener",
                                            "a running request body"};
    static const char* const does[] = {"returns",         "takes a while",    "blocks until released",
                                       "calls terminate", "calls initialize", "starts a request",
                                       "lets go"};
    return std::string(callbacks[static_cast<int>(row.callback)]) + " that " +
           does[static_cast<int>(row.does)] +
           (row.where == Where::kHostThread ? ", terminate on a host thread" : ", terminate in a handler");
}

bool isRunning(Callback callback) {
    return callback == Callback::kRunningOutcome || callback == Callback::kRunningLog ||
           callback == Callback::kRunningStream;
}

std::vector<Row> rows() {
    std::vector<Row> made;
    const Does all[] = {Does::kReturns,        Does::kTakesAWhile,     Does::kBlocksUntilReleased,
                        Does::kCallsTerminate, Does::kCallsInitialize, Does::kStartsARequest,
                        Does::kLetsGo};
    for (const Callback callback : {Callback::kStop2007, Callback::kShutdown2035, Callback::kRunningOutcome,
                                    Callback::kRunningLog, Callback::kRunningStream}) {
        const bool running = isRunning(callback);
        for (const Does does : all) {
            // A callback the host is inside as the stop begins is held there by the test until the stop
            // runs, whatever it then does: it takes a while in every row.
            if (running && (does == Does::kTakesAWhile || does == Does::kBlocksUntilReleased)) {
                continue;
            }
            made.push_back({callback, does, Where::kHostThread});
            if (!running) {
                made.push_back({callback, does, Where::kHandler});
            }
        }
    }
    return made;
}

TEST(LibraryStopConcurrency, NothingOfTheHostsIsCalledOnceTerminateReturnedAndNoStopHangs) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(describe(row));
        const bool running = isRunning(row.callback);
        static const char* const probes[] = {"token", "inflight", "running", "log", "stream"};
        Host host(row.does, probes[static_cast<int>(row.callback)], running);
        LogProbe listener(host);
        PublicHttpRig rig;
        const peers::PeerTls tls = PublicHttpRig::peerTls();
        peers::ScriptedHttpPeer silent(
            {{peers::PeerAction::awaitRequest(), peers::PeerAction::awaitText("never")}}, rig.address(), 0,
            tls);
        peers::ScriptedHttpPeer answering(
            std::vector<peers::PeerScript>(
                4, peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, true)),
            rig.address(), 0, tls);
        ASSERT_NE(silent.port(), 0);
        ASSERT_NE(answering.port(), 0);
        ASSERT_NO_FATAL_FAILURE(rig.start({row.callback == Callback::kRunningLog, false,
                                           row.callback == Callback::kRunningLog ? &listener : nullptr}));
        vantor::auth::setClientIdentity("stop-test");

        // A request in flight, which the shutdown of its session ends.
        RefPtr<vantor::http::IHttpSession> session = PublicHttpRig::newSession();
        SimpleProbe inflight(host, "inflight");
        RefPtr<vantor::http::IHttpActiveRequest> inflightHandle;
        ASSERT_EQ(
            session->sendSimpleRequest(
                PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(silent.port(), "/a")).get(),
                kPatientMs, nullptr, &inflight, inflightHandle.ref()),
            2000u);
        ASSERT_TRUE(silent.waitRequests("GET /a ", 1));
        // A token request behind a sign-in that never ends, which the stop itself ends.
        SilentSource source(host);
        RefPtr<vantor::auth::ICredentialsSource> publicSource;
        ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&source, publicSource.ref()),
                  2000u);
        const std::string never = PublicHttpRig::url(silent.port(), "/token");
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
        ASSERT_EQ(vantor::auth::createOAuthCredentialsAuthorizer(session.get(), never.c_str(), never.c_str(),
                                                                 "read", nullptr, 0, publicSource.get(),
                                                                 authorizer.ref()),
                  2000u);
        TokenProbe token(host);
        ASSERT_EQ(authorizer->requestTokenAgent(&token), 2000u);
        ASSERT_TRUE(source.asked.waitFor(1));

        // What the probe starts and lets go of.
        SimpleProbe started(host, "started");
        RefPtr<vantor::http::IHttpActiveRequest> startedHandle;
        const RefPtr<vantor::http::IHttpRequest> toStart =
            PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(answering.port(), "/s"));
        host.startRequest = [&] {
            return session->sendSimpleRequest(toStart.get(), kPatientMs, nullptr, &started,
                                              startedHandle.ref());
        };
        host.letGo = [&] {
            inflightHandle.reset();
            authorizer.reset();
            publicSource.reset();
            session.reset();
        };

        // The callback the host is inside as the stop begins.
        SimpleProbe runningProbe(host, "running");
        StreamProbe streamProbe(host);
        RefPtr<vantor::http::IHttpSession> runningSession;
        RefPtr<vantor::http::IHttpActiveRequest> runningHandle;
        if (row.callback == Callback::kRunningOutcome) {
            runningSession = PublicHttpRig::newSession();
            ASSERT_EQ(
                runningSession->sendSimpleRequest(
                    PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(answering.port(), "/r"))
                        .get(),
                    kPatientMs, nullptr, &runningProbe, runningHandle.ref()),
                2000u);
        } else if (row.callback == Callback::kRunningStream) {
            runningSession = PublicHttpRig::newSession();
            const RefPtr<vantor::http::IHttpRequest> streamed = PublicHttpRig::newRequest(
                vantor::http::eHttpMethodPost, PublicHttpRig::url(answering.port(), "/r"));
            ASSERT_EQ(streamed->addBodyStream(&streamProbe), 2000u);
            ASSERT_EQ(runningSession->sendSimpleRequest(streamed.get(), kPatientMs, nullptr, &runningProbe,
                                                        runningHandle.ref()),
                      2000u);
        } else if (row.callback == Callback::kRunningLog) {
            listener.armed = true;
            // A request logs as it goes.
            ASSERT_EQ(
                session->sendSimpleRequest(
                    PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(answering.port(), "/r"))
                        .get(),
                    kPatientMs, nullptr, &runningProbe, runningHandle.ref()),
                2000u);
        }
        if (running) {
            ASSERT_TRUE(host.entered.waitFor(1));
        }

        // The stop, from a host thread or from inside another handler's outcome. The thread of a stop
        // that never returns is left alone, so that a deadlock fails the test rather than hanging it.
        const auto returned = std::make_shared<Signal>();
        StoppingHandler stopping(host.freed, returned);
        RefPtr<vantor::http::IHttpSession> stoppingSession;
        RefPtr<vantor::http::IHttpActiveRequest> stoppingHandle;
        if (row.where == Where::kHostThread) {
            std::thread([freed = host.freed, returned] { stopAndFree(freed, returned); }).detach();
        } else {
            stoppingSession = PublicHttpRig::newSession();
            ASSERT_EQ(
                stoppingSession->sendSimpleRequest(
                    PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(answering.port(), "/t"))
                        .get(),
                    kPatientMs, nullptr, &stopping, stoppingHandle.ref()),
                2000u);
        }
        if (running) {
            // The host is still inside its callback once the stop is under way, which waits for it.
            ASSERT_TRUE(stopUnderWay());
            EXPECT_FALSE(returned->waitFor(kUnderWaySpan)) << "the stop returned while the host was inside";
            host.latch.set();
        } else if (row.does == Does::kTakesAWhile || row.does == Does::kBlocksUntilReleased) {
            ASSERT_TRUE(host.entered.waitFor(1));
            // The stop, under way, waits while the host is inside its callback, however long that takes:
            // the latch holds it there until the test has watched the stop not return.
            ASSERT_TRUE(stopUnderWay());
            EXPECT_FALSE(
                returned->waitFor(row.does == Does::kBlocksUntilReleased ? kHeldSpan : kUnderWaySpan))
                << "the stop returned while the host was inside";
            host.latch.set();
        }
        ASSERT_TRUE(returned->waitFor(kSafetyBound)) << "the stop never returned";
        const std::vector<std::string> heard = host.heard.lines();

        // Every operation heard its one outcome before terminate returned.
        // A stop on a notification worker cannot wait for another session's worker to tell its shutdown's
        // end: the stop's own end comes first then.
        const std::string inflightEnd = row.where == Where::kHostThread
                                            ? "inflight failure 2035 HTTP server agent shut down"
                                            : "inflight failure 20";
        EXPECT_THAT(heard, Contains(StartsWith(inflightEnd)).Times(1));
        EXPECT_THAT(heard, Contains(StartsWith("token failure 2007 Library stopped before the token request "
                                               "ended"))
                               .Times(1));
        if (row.callback == Callback::kRunningOutcome) {
            EXPECT_THAT(heard, Contains("running response 200").Times(1));
        } else if (row.callback == Callback::kRunningStream) {
            // Sent or ended by the stop, whichever came first.
            EXPECT_THAT(heard, Contains(StartsWith("running ")).Times(1));
        }
        switch (row.does) {
            case Does::kCallsTerminate:
                // From inside the stop's own callback it returned at once, before the stop it is part of.
                EXPECT_THAT(host.did.lines(), ElementsAre("terminate returned"));
                break;
            case Does::kCallsInitialize:
                // Inside a callback of a stop under way, which ends the library: at once, and refused.
                EXPECT_THAT(host.did.lines(), ElementsAre("initialize 2035"));
                break;
            case Does::kStartsARequest:
                EXPECT_THAT(host.did.lines(),
                            ElementsAre(running ? StartsWith("request 20") : StartsWith("request 2007")));
                break;
            case Does::kLetsGo:
                EXPECT_THAT(host.did.lines(), ElementsAre("let go"));
                break;
            default:
                break;
        }

        // Nothing more reaches the freed handlers, whatever the host lets go of now.
        source.letGo();
        host.letGo();
        runningHandle.reset();
        runningSession.reset();
        stoppingHandle.reset();
        stoppingSession.reset();
        startedHandle.reset();
        vantor::auth::terminate();
        rig.stop();
        EXPECT_EQ(host.callsAfter.load(), 0);
    }
}

}  // namespace
}  // namespace qdtest::librarystop
