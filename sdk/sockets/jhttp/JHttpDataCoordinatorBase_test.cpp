#include "sockets/jhttp/JHttpDataCoordinatorBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jhttp/JHttpDataCoordinatorSyncBase.h"
#include "sockets/jhttp/JHttpStageDiscardResponseBody.h"
#include "sockets/jhttp/JHttpStageSyncReadBody.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"
#include "sockets/jhttp/JSimpleHttpPreDataStage.h"
#include "sockets/jhttp/testing/JBodyStageRig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/JStageDirector.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// How a run reads the body: collected into a block, pulled by a body listener, or dropped; or
// collected into a block behind a coordinator that refuses every status.
enum class Flavour { kSync, kAsync, kDiscard, kRefused };

const char* flavourName(Flavour flavour) {
    switch (flavour) {
        case Flavour::kSync:
            return "sync";
        case Flavour::kAsync:
            return "async";
        case Flavour::kDiscard:
            return "discard";
        case Flavour::kRefused:
            return "refused";
    }
    return "";
}

// Refuses every status, as the connection core's redirect and authentication coordinators refuse
// those they cannot use.
class RefusingCoordinator : public JSimpleHttpCoordinator {
public:
    using JSimpleHttpCoordinator::JSimpleHttpCoordinator;

    void onStagesCompleted() override { _failWithHttpStatus(); }

    // A pre-data stage over a new refusing coordinator.
    static JHttpPreDataStageBasePtr makeStage() {
        auto director = std::make_shared<jscheduler::JStageDirector>();
        auto coordinator = std::make_shared<RefusingCoordinator>(director);
        director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(coordinator));
        auto stage = std::make_shared<JSimpleHttpPreDataStage>(coordinator);
        coordinator->setListener(stage.get());
        return stage;
    }
};

// The synchronous coordinator as a connection-core class would make it, over any body stage.
class TestSyncCoordinator : public JHttpDataCoordinatorSyncBase {
public:
    using JHttpDataCoordinatorSyncBase::JHttpDataCoordinatorSyncBase;

    // preDataStage: a simple one when empty.
    static std::shared_ptr<TestSyncCoordinator> make(const JHttpStageReadBodyBasePtr& bodyStage,
                                                     const std::shared_ptr<QDMemBlock>& body,
                                                     JHttpPreDataStageBasePtr preDataStage = nullptr) {
        if (preDataStage == nullptr) {
            JSimpleHttpPreDataStagePtr simple;
            EXPECT_EQ(JSimpleHttpPreDataStage::create(simple).getCode(), 2000u);
            preDataStage = simple;
        }
        auto coordinator = std::make_shared<TestSyncCoordinator>(preDataStage, bodyStage, body);
        bodyStage->setChunkedResponseListener(coordinator.get());
        coordinator->_initStages();
        return coordinator;
    }
};

// The asynchronous coordinator as the session layer derives it, showing its response.
class TestAsyncCoordinator : public JSimpleHttpDataCoordinator {
public:
    using JHttpDataCoordinatorBase::getResponse;
    using JSimpleHttpDataCoordinator::JSimpleHttpDataCoordinator;
};

// Hears every flavour's outcome; as a body listener it pulls the body in reads of 16 KiB.
class Recorder : public IHttpDataListener, public IHttpCoordListener, public IHttpBodyListener {
public:
    void handleHttpCompleted(const JHttpResponse& response,
                             const std::shared_ptr<QDMemBlock>& block) override {
        calls.push_back("completed");
        this->response = response;
        body.assign(reinterpret_cast<const char*>(block->getData()), block->getSize());
    }
    void handleHttpFailed(const QDResult& result, const JHttpResponse& response) override {
        fail(result);
        this->response = response;
    }
    void handleHttpCompleted() override { calls.push_back("completed"); }
    void handleHttpFailed(const QDResult& result) override { fail(result); }
    void handleHttpCancelled() override { calls.push_back("cancelled"); }

    void handleResponseHeaders(const JHttpResponse& /*response*/, IHttpBodyReader* bodyReader) override {
        calls.push_back("head");
        reader = bodyReader;
    }
    void handleBodyDataAvailable() override {
        calls.push_back("data");
        for (;;) {
            std::string bytes(kReadSize, '\0');
            uint64_t got = 0;
            const QDResult result =
                reader->readBody(reinterpret_cast<uint8_t*>(bytes.data()), kReadSize, &got);
            body.append(bytes, 0, got);
            if (result.getCode() != 2000u || got < kReadSize) {
                return;
            }
        }
    }

    bool ended() const {
        return !calls.empty() && (calls.back() == "completed" || calls.back() == "cancelled" ||
                                  calls.back().rfind("failed", 0) == 0);
    }

    static constexpr uint64_t kReadSize = 16384;

    std::vector<std::string> calls;
    std::string failureText;
    std::string body;
    JHttpResponse response;
    IHttpBodyReader* reader = nullptr;

private:
    void fail(const QDResult& result) {
        calls.push_back("failed " + std::to_string(result.getCode()));
        failureText = result.getText();
    }
};

// One connection to a scripted peer and a data coordinator of the chosen flavour on it.
class Exchange {
public:
    Exchange(Flavour flavour, std::vector<peers::PeerScript> scripts,
             jscheduler::ISchedulerClockPtr clock = nullptr)
        : scheduler(std::move(clock)), flavour_(flavour), peer_(std::move(scripts)) {
        EXPECT_EQ(socket->createIPv4(true).getCode(), 2000u);
        EXPECT_EQ(socket->connect("127.0.0.1", peer_.port(), jscheduler::kLoopbackPatienceMs).getCode(),
                  2000u);
        socket->setOption(jscheduler::JSocket::eIoTimeout, -1);
        manager_->setSocket(socket);
        switch (flavour) {
            case Flavour::kSync:
                coordinator = makeSync(std::make_shared<JHttpStageSyncReadBody>(block_));
                break;
            case Flavour::kDiscard:
                coordinator = makeSync(std::make_shared<JHttpStageDiscardResponseBody>());
                break;
            case Flavour::kRefused:
                coordinator = makeSync(std::make_shared<JHttpStageSyncReadBody>(block_),
                                       RefusingCoordinator::makeStage());
                break;
            case Flavour::kAsync: {
                JSimpleHttpDataCoordinatorPtr simple;
                EXPECT_EQ(JSimpleHttpDataCoordinator::createFinal<TestAsyncCoordinator>(simple).getCode(),
                          2000u);
                simple->setListener(&recorder);
                simple->setBodyListener(&recorder);
                async_ = std::static_pointer_cast<TestAsyncCoordinator>(simple);
                coordinator = simple;
                break;
            }
        }
        coordinator->setSocketManager(manager_);
    }

    ~Exchange() {
        if (coordinator != nullptr) {
            coordinator->reset();
        }
    }

    void start(const char* method, uint32_t timeoutMs = 0xFFFFFFFF) {
        JHttpRequest& request = coordinator->getRequest();
        request.setMethod(method);
        request.setUri("/");
        request.setVersion("HTTP/1.1");
        request.getHeaders().push_back(JHttpHeader{"Host", "127.0.0.1"});
        coordinator->start(&scheduler, timeoutMs);
    }

    // Runs passes until the condition holds; false when it never did.
    bool runUntil(const std::function<bool()>& condition) {
        for (int pass = 0; pass < JBodyStageRig::kPatiencePasses && !condition(); ++pass) {
            scheduler.runOnce(JBodyStageRig::kPollMs);
        }
        return condition();
    }
    bool runToEnd() {
        return runUntil([&] { return recorder.ended(); });
    }

    peers::ScriptedHttpPeer& peer() { return peer_; }
    // The body as the flavour has it: the block's bytes (also after a failure), or what the body
    // listener pulled.
    std::string collected() const {
        return flavour_ == Flavour::kSync || flavour_ == Flavour::kRefused
                   ? std::string(reinterpret_cast<const char*>(block_->getData()), block_->getSize())
                   : recorder.body;
    }
    // The coordinator's response: handed to the synchronous flavour's listener, kept by the
    // asynchronous one.
    const JHttpResponse& response() const {
        return async_ != nullptr ? async_->getResponse() : recorder.response;
    }
    // Lets the coordinator go, as its owner does when it wants nothing more of the exchange.
    void drop() {
        coordinator.reset();
        async_.reset();
    }
    // Whether the body stage runs (or ran last).
    bool inBodyPhase() const {
        uint32_t index = 0;
        uint32_t count = 0;
        coordinator->getStageProgress(index, count);
        return index == 1;
    }

    jscheduler::JScheduler scheduler;
    jscheduler::JSocketPtr socket = std::make_shared<jscheduler::JSocket>();
    Recorder recorder;
    JHttpDataCoordinatorBasePtr coordinator;

private:
    JHttpDataCoordinatorBasePtr makeSync(const JHttpStageReadBodyBasePtr& bodyStage,
                                         const JHttpPreDataStageBasePtr& preDataStage = nullptr) {
        auto sync = TestSyncCoordinator::make(bodyStage, block_, preDataStage);
        sync->setDataListener(&recorder);
        return sync;
    }

    Flavour flavour_;
    peers::ScriptedHttpPeer peer_;
    std::shared_ptr<TestAsyncCoordinator> async_;  // the coordinator, in the asynchronous flavour
    std::shared_ptr<jscheduler::JSocketSimpleManager> manager_ =
        std::make_shared<jscheduler::JSocketSimpleManager>();
    std::shared_ptr<QDMemBlock> block_ = std::make_shared<QDMemBlock>();
};

// Bytes that differ from their neighbours, so that a misplaced piece shows.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
}

// The body in the chunked coding, in chunks of chunkSize bytes, then the trailer lines.
std::string chunked(const std::string& body, size_t chunkSize, const std::string& trailers = "") {
    std::string wire;
    char sizeLine[32];
    for (size_t at = 0; at < body.size(); at += chunkSize) {
        const std::string chunk = body.substr(at, chunkSize);
        std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", chunk.size());
        wire += sizeLine + chunk + "\r\n";
    }
    return wire + "0\r\n" + trailers + "\r\n";
}

// The response that follows on a connection kept alive.
const std::string kNext = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext";

const std::vector<Flavour> kAll = {Flavour::kSync, Flavour::kAsync};
const std::vector<Flavour> kSync = {Flavour::kSync};
const std::vector<Flavour> kAsync = {Flavour::kAsync};
const std::vector<Flavour> kDiscard = {Flavour::kDiscard};
const std::vector<Flavour> kRefused = {Flavour::kRefused};

// One row of the framing table: the peer's response and what each flavour named must make of it.
struct Case {
    Case(std::string caseName, std::vector<Flavour> caseFlavours, std::string responseBytes,
         std::vector<size_t> splitPoints = {}, bool closeAfterResponse = false)
        : name(std::move(caseName)),
          flavours(std::move(caseFlavours)),
          response(std::move(responseBytes)),
          splits(std::move(splitPoints)),
          closeAfter(closeAfterResponse) {}

    Case& asHead() {
        method = "HEAD";
        return *this;
    }
    Case& completes(std::string expectedBody) {
        outcome = "completed";
        body = std::move(expectedBody);
        return *this;
    }
    // kept: what the block holds, or a body listener pulled, before the failure.
    Case& fails(QDResultCode code, std::string textLine, std::string kept = "") {
        outcome = "failed " + std::to_string(code);
        line = std::move(textLine);
        body = std::move(kept);
        return *this;
    }
    Case& leaves(std::string bytes) {
        left = std::move(bytes);
        return *this;
    }
    Case& closesTheConnection() {
        closed = true;
        return *this;
    }
    Case& endsWithField(std::string field) {
        lastField = std::move(field);
        return *this;
    }

    std::string name;
    std::vector<Flavour> flavours;
    std::string response;
    std::vector<size_t> splits;
    bool closeAfter;
    std::string method = "GET";
    std::string outcome;    // the listener's last call: "completed" or "failed <code>"
    std::string line;       // a line of the failure's text; empty: not checked
    std::string body;       // what the flavour collected: the block's bytes, or the bytes pulled
    std::string left;       // what the connection still holds afterwards; empty: not checked
    bool closed = false;    // the connection was closed rather than drained
    std::string lastField;  // the response's last field ("Name: value"); empty: not checked
};

TEST(JHttpDataCoordinator, ResponsesFramedEveryWayThroughEachFlavour) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunkedHead = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string mebibyte = pattern(1048576);
    const std::string overMebibyte = pattern(1048577);
    const std::string tooBig = "HTTP response body too big";
    const std::string readFailed = "Failed to read HTTP response body from the socket";
    const Case cases[] = {
        Case("content length in pieces", kAll, ok + "Content-Length: 10\r\n\r\n0123456789" + kNext,
             {5, 30, 40})
            .completes("0123456789")
            .leaves(kNext)
            .endsWithField("Content-Length: 10"),
        Case("HEAD with a content length", kAll, ok + "Content-Length: 5000\r\n\r\n" + kNext)
            .asHead()
            .completes("")
            .leaves(kNext),
        Case("204 with a content length", kAll,
             "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),
        Case("204 without one", kAll, "HTTP/1.1 204 No Content\r\n\r\n" + kNext).completes("").leaves(kNext),
        Case("304 with a content length", kAll,
             "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),
        Case("304 without one", kAll, "HTTP/1.1 304 Not Modified\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),
        Case("101 with a content length", kAll,
             "HTTP/1.1 101 Switching Protocols\r\nContent-Length: 5\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),
        Case("205 without a content length", kAll, "HTTP/1.1 205 Reset Content\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),
        Case("until the close", kAll, ok + "\r\nhello world", {19, 24}, true).completes("hello world"),
        Case("chunked with trailers", kAll, chunkedHead + chunked("hello world", 4, "X-Check: 1\r\n") + kNext,
             {50, 57})
            .completes("hello world")
            .leaves(kNext)
            .endsWithField("X-Check: 1"),
        Case("'Chunked' in capitals", kAll,
             ok + "Transfer-Encoding: Chunked\r\n\r\n" + chunked("hello", 5) + kNext)
            .completes("hello")
            .leaves(kNext),
        Case("chunked last in a list", kAll,
             ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked("hello", 2) + kNext)
            .completes("hello")
            .leaves(kNext),
        Case("content length of exactly 1 MiB", kAll, ok + "Content-Length: 1048576\r\n\r\n" + mebibyte,
             {100000})
            .completes(mebibyte),
        Case("chunked body of 1 MiB and 1 byte", kSync, chunkedHead + chunked(overMebibyte, 65536))
            .fails(QDError::eTooMany, tooBig, mebibyte),
        Case("close-framed body of 1 MiB and 1 byte", kSync, ok + "\r\n" + overMebibyte, {}, true)
            .fails(QDError::eTooMany, tooBig, mebibyte),
        Case("content length 2^31-1", kSync, ok + "Content-Length: 2147483647\r\n\r\n")
            .fails(QDError::eTooMany, tooBig),
        Case("content length cut short", kSync, ok + "Content-Length: 10\r\n\r\n01234", {}, true)
            .fails(QDNetworkError::eHTTPError, readFailed, "01234"),
        Case("chunked cut short", kSync, chunkedHead + "5\r\nhello\r\n5\r\nwor", {}, true)
            .fails(QDNetworkError::eHTTPError, readFailed, "hellowor"),
        Case("content length cut short", kAsync, ok + "Content-Length: 10\r\n\r\n01234", {}, true)
            .fails(QDError::eEnd, readFailed, "01234"),
        Case("chunked cut short", kAsync, chunkedHead + "5\r\nhello\r\n5\r\nwor", {}, true)
            .fails(QDError::eEnd, readFailed, "hellowor"),
        Case("content length dropped", kDiscard, ok + "Content-Length: 10\r\n\r\n0123456789" + kNext, {45})
            .completes("")
            .leaves(kNext),
        Case("chunked dropped", kDiscard, chunkedHead + chunked("hello world", 3, "X-Check: 1\r\n") + kNext,
             {60})
            .completes("")
            .leaves(kNext)
            .endsWithField("X-Check: 1"),
        Case("until the close dropped", kDiscard, ok + "\r\nhello world").completes("").closesTheConnection(),
        Case("status refused", kRefused, ok + "Content-Length: 10\r\n\r\n0123456789")
            .fails(QDNetworkError::eHTTPError, "HTTP request failed: 200 OK"),
    };
    for (const Case& c : cases) {
        for (const Flavour flavour : c.flavours) {
            SCOPED_TRACE(c.name + " (" + flavourName(flavour) + ")");
            Exchange exchange(flavour, {peers::respondWith(c.response, c.splits, c.closeAfter)});
            exchange.start(c.method.c_str());
            ASSERT_TRUE(exchange.runToEnd());

            EXPECT_EQ(exchange.recorder.calls.back(), c.outcome);
            if (!c.line.empty()) {
                EXPECT_THAT(exchange.recorder.failureText, HasSubstr(c.line));
            }
            const std::string collected = exchange.collected();
            EXPECT_EQ(collected.size(), c.body.size());
            EXPECT_TRUE(collected == c.body);
            if (!c.lastField.empty()) {
                const JHttpHeaderList& fields = exchange.response().getHeaders();
                ASSERT_FALSE(fields.empty());
                EXPECT_EQ(std::string(fields.back().name.c_str()) + ": " + fields.back().value.c_str(),
                          c.lastField);
            }
            if (c.closed) {
                EXPECT_EQ(exchange.socket->getDescriptor(), -1);
            }
            if (!c.left.empty()) {
                EXPECT_EQ(JBodyStageRig::readLeft(*exchange.socket, c.left.size()), c.left);
            }
        }
    }
}

TEST(JHttpDataCoordinator, TwoResponsesBackToBackOnAConnectionKeptAlive) {
    // Both responses arrive before the first body is read, so an unbounded read would take the
    // second response as the first one's body.
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string second = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nworld!";
    Exchange exchange(Flavour::kAsync,
                      {{peers::PeerAction::awaitRequest(), peers::PeerAction::send(first + second),
                        peers::PeerAction::awaitRequest()}});
    exchange.start("GET");
    ASSERT_TRUE(exchange.runToEnd());
    EXPECT_EQ(exchange.recorder.calls.back(), "completed");
    EXPECT_EQ(exchange.recorder.body, "hello");

    exchange.recorder.body.clear();
    exchange.recorder.calls.clear();
    exchange.start("GET");
    ASSERT_TRUE(exchange.runToEnd());
    EXPECT_EQ(exchange.recorder.calls.back(), "completed");
    EXPECT_EQ(exchange.recorder.body, "world!");
    ASSERT_TRUE(exchange.peer().waitDone());
    EXPECT_EQ(exchange.peer().requestHeads(0).size(), 2u);
}

TEST(JHttpDataCoordinator, CancelWhileTheBodyArrivesCallsNoListener) {
    for (const Flavour flavour : kAll) {
        SCOPED_TRACE(flavourName(flavour));
        Exchange exchange(flavour,
                          {{peers::PeerAction::awaitRequest(),
                            peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"),
                            peers::PeerAction::pause(std::chrono::milliseconds(50)),
                            peers::PeerAction::send("56789"), peers::PeerAction::close()}});
        exchange.start("GET");
        ASSERT_TRUE(exchange.runUntil([&] { return exchange.inBodyPhase(); }));
        exchange.coordinator->cancel();
        const std::vector<std::string> before = exchange.recorder.calls;
        ASSERT_TRUE(exchange.peer().waitDone());
        for (int pass = 0; pass < 5; ++pass) {
            exchange.scheduler.runOnce(JBodyStageRig::kPollMs);
        }
        EXPECT_EQ(exchange.recorder.calls, before);
        EXPECT_THAT(before, ::testing::Not(::testing::Contains("completed")));
    }
}

TEST(JHttpDataCoordinator, AStartDuringARunEndsTheRunningStageSilently) {
    auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
    // The first body stays incomplete; the second request gets no answer.
    Exchange exchange(Flavour::kAsync,
                      {{peers::PeerAction::awaitRequest(),
                        peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"),
                        peers::PeerAction::awaitRequest()}},
                      clock);
    exchange.coordinator->setIoTimeout(1000);
    exchange.start("GET");
    ASSERT_TRUE(exchange.runUntil([&] { return exchange.recorder.body == "01234"; }));
    clock->advance(600);
    exchange.start("GET");
    ASSERT_TRUE(exchange.peer().waitDone());
    // The first body stage's silence has lasted its time-out; the new head stage's has not.
    clock->advance(500);
    for (int pass = 0; pass < 3; ++pass) {
        exchange.scheduler.runOnce(JBodyStageRig::kPollMs);
    }

    EXPECT_THAT(exchange.recorder.calls, ElementsAre("head", "data"));
    EXPECT_FALSE(exchange.inBodyPhase());
}

TEST(JHttpDataCoordinator, OnlyTheSynchronousFlavourTimesTheBody) {
    for (const Flavour flavour : kAll) {
        SCOPED_TRACE(flavourName(flavour));
        auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
        // The rest of the body never comes.
        Exchange exchange(flavour,
                          {{peers::PeerAction::awaitRequest(),
                            peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234")}},
                          clock);
        exchange.start("GET", 1000);
        ASSERT_TRUE(exchange.runUntil([&] { return exchange.inBodyPhase(); }));
        clock->advance(5000);
        for (int pass = 0; pass < 3; ++pass) {
            exchange.scheduler.runOnce(JBodyStageRig::kPollMs);
        }
        if (flavour == Flavour::kSync) {
            EXPECT_THAT(exchange.recorder.calls, ElementsAre("cancelled"));
        } else {
            EXPECT_THAT(exchange.recorder.calls, ::testing::Not(::testing::Contains("cancelled")));
        }
    }
}

TEST(JHttpDataCoordinator, ABodyListenerMayLetTheCoordinatorGoWhenItSeesTheHead) {
    // A body listener that wants no body, whatever the outcome: its owner drops the coordinator.
    class Dropper : public IHttpBodyListener {
    public:
        explicit Dropper(Exchange& exchange) : exchange_(exchange) {}
        void handleResponseHeaders(const JHttpResponse& /*response*/, IHttpBodyReader* /*reader*/) override {
            ++heads;
            exchange_.drop();
        }
        void handleBodyDataAvailable() override { ADD_FAILURE() << "no body was asked for"; }

        int heads = 0;

    private:
        Exchange& exchange_;
    };
    const struct {
        const char* name;
        std::string response;
    } cases[] = {
        {"with a body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"without a body", "HTTP/1.1 204 No Content\r\n\r\n"},
        {"a head that fails", "HTTP/1.1 abc OK\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange exchange(Flavour::kAsync, {peers::respondWith(c.response)});
        Dropper dropper(exchange);
        std::static_pointer_cast<JHttpDataCoordinatorAsyncBase>(exchange.coordinator)
            ->setBodyListener(&dropper);
        exchange.start("GET");
        ASSERT_TRUE(exchange.runUntil([&] { return dropper.heads != 0; }));
        for (int pass = 0; pass < 3; ++pass) {
            exchange.scheduler.runOnce(JBodyStageRig::kPollMs);
        }

        EXPECT_EQ(dropper.heads, 1);
        EXPECT_THAT(exchange.recorder.calls, ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace sockets::jhttp
