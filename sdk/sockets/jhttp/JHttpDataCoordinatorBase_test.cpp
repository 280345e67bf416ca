#include "sockets/jhttp/JHttpDataCoordinatorBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpStageDiscardResponseBody.h"
#include "sockets/jhttp/JHttpStageSyncReadBody.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"
#include "sockets/jhttp/JSimpleHttpPreDataStage.h"
#include "sockets/jhttp/testing/JBodyStageRig.h"
#include "sockets/jhttp/testing/JHttpPeerExchange.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/JStageDirector.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_literals;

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

// A data coordinator of the chosen flavour over connections to a scripted peer, made by a connect
// manager as the connection layer makes them: one at the first exchange, a new one whenever a
// connection was given up.
class Exchange {
public:
    Exchange(Flavour flavour, std::vector<peers::PeerScript> scripts,
             jscheduler::ISchedulerClockPtr clock = nullptr)
        : scheduler(std::move(clock)), flavour_(flavour), peer_(std::move(scripts)) {
        std::shared_ptr<jscheduler::ISocketConnectManager> manager;
        EXPECT_EQ(jscheduler::JSocketConnectManager::create(manager).getCode(), 2000u);
        static_cast<jscheduler::JSocketConnectManager&>(*manager).setSocketCreator(
            std::make_shared<JPollModeSocketCreator>());
        manager->setTarget(std::make_shared<JPeerAddressSource>(peer_), peer_.port());
        manager_ = manager;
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
        JHttpHeaderEditor(request.getHeaders()).setHeader(QDString("Host"), QDString("127.0.0.1"));
        coordinator->start(&scheduler, timeoutMs);
    }
    // The next exchange of the same coordinator, heard afresh.
    void startAgain(const char* method) {
        recorder.calls.clear();
        recorder.body.clear();
        start(method);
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
    // The connection the last head came on.
    jscheduler::JSocketPtr connection() const { return response().getSocket(); }
    // Whether the body stage runs (or ran last).
    bool inBodyPhase() const {
        uint32_t index = 0;
        uint32_t count = 0;
        coordinator->getStageProgress(index, count);
        return index == 1;
    }

    jscheduler::JScheduler scheduler;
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
    jscheduler::ISocketConnectManagerPtr manager_;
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
// The answers to an exchange run again: on the same connection, or on a new one.
const std::string kSame = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nsame";
const std::string kFresh = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfresh";
// An answer nobody asked for, behind the one that was.
const std::string kStray = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nbad";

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
    // The exchange runs again, and must go on the same connection (which then answers kSame) or on
    // a new one (which answers kFresh).
    Case& thenAgain(bool onTheSameConnection) {
        again = true;
        same = onTheSameConnection;
        return *this;
    }

    // The peer's scripts: the first connection answers the response (and kSame to a second
    // request); a second connection answers kFresh.
    std::vector<peers::PeerScript> scripts() const {
        peers::PeerScript first = peers::respondWith(response, splits, closeAfter);
        if (!again) {
            return {first};
        }
        if (!closeAfter) {
            first.push_back(peers::PeerAction::awaitRequest());
            first.push_back(peers::PeerAction::send(kSame));
        }
        return {first, peers::respondWith(kFresh)};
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
    bool again = false;     // the exchange runs a second time
    bool same = false;      // the second run goes on the first connection
};

TEST(JHttpDataCoordinator, ResponsesFramedEveryWayThroughEachFlavour) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunkedHead = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string mebibyte = pattern(1048576);
    const std::string overMebibyte = pattern(1048577);
    const std::string tooBig = "HTTP response body too big";
    const std::string readFailed = "Failed to read HTTP response body from the socket";
    const std::string badStatusLine = "Failed to parse HTTP response line";
    const std::string badHeaderLine = "Failed to parse HTTP header line";
    const std::string badFraming = "Invalid HTTP response body framing";
    const std::string badSizeLine = "Chunk size line malformed";
    const std::string bothFramings = ok + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n";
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
        Case("content length dropped", kDiscard, ok + "Content-Length: 10\r\n\r\n0123456789", {45})
            .completes("")
            .thenAgain(true),
        Case("chunked dropped", kDiscard, chunkedHead + chunked("hello world", 3, "X-Check: 1\r\n"), {60})
            .completes("")
            .endsWithField("X-Check: 1")
            .thenAgain(true),
        Case("until the close dropped", kDiscard, ok + "\r\nhello world").completes("").closesTheConnection(),
        Case("status refused", kRefused, ok + "Content-Length: 10\r\n\r\n0123456789")
            .fails(QDNetworkError::eHTTPError, "HTTP request failed: 200 OK"),

        // The connection carries the next exchange only when the answer allows it.
        Case("kept alive", kAll, ok + "Content-Length: 5\r\n\r\nhello").completes("hello").thenAgain(true),
        Case("kept alive by HTTP/1.0", kAll,
             "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 5\r\n\r\nhello")
            .completes("hello")
            .thenAgain(true),
        Case("HTTP/1.0 without keep-alive", kAll, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello")
            .completes("hello")
            .thenAgain(false),
        Case("stray answer after Connection: close", kAll,
             "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n" + kStray)
            .completes("")
            .thenAgain(false),
        Case("'close' among the Connection tokens", kAll,
             ok + "Connection: keep-alive, Close\r\nContent-Length: 5\r\n\r\nhello")
            .completes("hello")
            .thenAgain(false),
        Case("drained, but Connection: close", kDiscard,
             ok + "Connection: close\r\nContent-Length: 5\r\n\r\nhello" + kStray)
            .completes("")
            .closesTheConnection()
            .thenAgain(false),
        Case("after a close-delimited body", kAll, ok + "\r\nhello", {}, true)
            .completes("hello")
            .thenAgain(false),
        Case("stray answer after a 101 without an upgrade request", kAll,
             "HTTP/1.1 101 Switching Protocols\r\n\r\n" + kStray)
            .completes("")
            .thenAgain(false),
        Case("an answer already behind the body", kAll, ok + "Content-Length: 5\r\n\r\nhello" + kStray)
            .completes("hello")
            .thenAgain(false),
        Case("an answer already behind a drained body", kDiscard,
             ok + "Content-Length: 5\r\n\r\nhello" + kStray)
            .completes("")
            .closesTheConnection()
            .thenAgain(false),

        // The status line is HTTP's.
        Case("status code of two digits", kAll, "HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "HTTP status code malformed in the status line"),
        Case("status code of four digits", kAll, "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "HTTP status code malformed in the status line"),
        Case("status code run into the reason", kAll, "HTTP/1.1 200OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, badStatusLine),
        Case("two blanks before the status code", kAll, "HTTP/1.1  200 OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "HTTP status code malformed in the status line"),
        Case("version of two minor digits", kAll, "HTTP/1.12 200 OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "HTTP version malformed in the status line"),
        Case("version without digits", kAll, "HTTP/a.b 200 OK\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "HTTP version malformed in the status line"),

        // A bare CR is never data.
        Case("bare CR in the reason phrase", kAll, "HTTP/1.1 200 OK\rContent-Length: 4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside the HTTP status line"),
        Case("bare CR in a header value", kAll,
             ok + "Foo: 1\rContent-Length: 2\r\nContent-Length: 4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside a header line"),
        // Nor is a NUL, which some peers take for the end of the line and others read past.
        Case("NUL in the reason phrase", kAll, "HTTP/1.1 200 OK\0Content-Length: 4\r\n\r\nbody"s)
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside the HTTP status line"),
        Case("NUL line before the status line", kAll, "\0\r\n"s + ok + "Content-Length: 4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside the HTTP status line"),
        Case("NUL in a header value", kAll,
             ok + "Foo: 1\0Content-Length: 2\r\nContent-Length: 4\r\n\r\nbody"s)
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside a header line"),
        Case("NUL line ending the head", kAll, ok + "Content-Length: 4\r\n\0\r\n\r\nbody"s)
            .fails(QDNetworkError::eHTTPError, "Carriage return or NUL byte inside a header line"),
        Case("line feeds alone", kAll, "HTTP/1.1 200 OK\nContent-Length: 4\n\nbody" + kNext)
            .completes("body")
            .leaves(kNext),

        // Chunk-size lines hold a size and, optionally, extensions.
        Case("chunk size with junk", kSync, chunkedHead + "2 erfrferferf\r\nhi\r\n0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, badSizeLine),
        Case("last chunk size with junk", kSync, chunkedHead + "2\r\nhi\r\n0 rrrr\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, badSizeLine, "hi"),
        Case("chunk size with junk", kAsync, chunkedHead + "2 erfrferferf\r\nhi\r\n0\r\n\r\n")
            .fails(QDError::eBadProtocol, badSizeLine),
        Case("chunk size with junk", kDiscard, chunkedHead + "2 erfrferferf\r\nhi\r\n0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, badSizeLine),
        Case("NUL in a chunk size line", kSync, chunkedHead + "2\0 junk\r\nhi\r\n0\r\n\r\n"s)
            .fails(QDNetworkError::eHTTPError, badSizeLine),
        Case("NUL in a chunk size line", kAsync, chunkedHead + "2\0 junk\r\nhi\r\n0\r\n\r\n"s)
            .fails(QDError::eBadProtocol, badSizeLine),
        Case("NUL in a chunk size line", kDiscard, chunkedHead + "2\0 junk\r\nhi\r\n0\r\n\r\n"s)
            .fails(QDNetworkError::eHTTPError, badSizeLine),
        Case("chunk extensions, empty ones too", kAll,
             chunkedHead + "2 ;a=b\r\nhi\r\n3;\r\nyou\r\n0\t;last\r\n\r\n" + kNext)
            .completes("hiyou")
            .leaves(kNext),

        // One empty line before a status line is skipped.
        Case("one empty line before the status line", kAll,
             "\r\n" + ok + "Content-Length: 4\r\n\r\nbody" + kNext)
            .completes("body")
            .leaves(kNext),
        Case("two empty lines before the status line", kAll,
             "\r\n\r\n" + ok + "Content-Length: 4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, badStatusLine),

        // Content-Length is digits, one value.
        Case("content length with a tail", kAll, ok + "Content-Length: 4x\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, badFraming),
        Case("content length with a sign", kAll, ok + "Content-Length: +4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, "Content-Length not a plain decimal number"),
        Case("content length 2^31", kSync, ok + "Content-Length: 2147483648\r\n\r\nbody", {}, true)
            .fails(QDNetworkError::eHTTPError, "Content-Length too large"),
        Case("two different content lengths", kAll,
             ok + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nbody!")
            .fails(QDNetworkError::eHTTPError, "Conflicting Content-Length values"),
        Case("content length list of different values", kAll, ok + "Content-Length: 4, 5\r\n\r\nbody!")
            .fails(QDNetworkError::eHTTPError, "Conflicting Content-Length values"),
        Case("content length repeated", kAll,
             ok + "Content-Length: 4\r\ncontent-length: 4, 4\r\n\r\nbody" + kNext)
            .completes("body")
            .leaves(kNext),
        Case("content length ignored on a 304", kAll,
             "HTTP/1.1 304 Not Modified\r\nContent-Length: x\r\n\r\n" + kNext)
            .completes("")
            .leaves(kNext),

        // Transfer-Encoding frames the body when present; a last coding other than chunked runs
        // until the close, and neither that nor both fields together leave the connection.
        Case("gzip last, with a content length", kAll,
             ok + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nhello", {}, true)
            .completes("hello")
            .thenAgain(false),
        Case("gzip last, with a content length", kDiscard,
             ok + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nhello", {}, true)
            .completes("")
            .closesTheConnection()
            .thenAgain(false),
        Case("chunked with a content length", kAll, bothFramings + chunked("hello", 2))
            .completes("hello")
            .thenAgain(false),
        Case("chunked with a content length", kDiscard, bothFramings + chunked("hello", 2))
            .completes("")
            .closesTheConnection()
            .thenAgain(false),

        // Header lines have a colon right after the name; folds become one blank.
        Case("header line without a colon", kAll, ok + "X-Flag\r\nContent-Length: 0\r\n\r\n")
            .fails(QDNetworkError::eHTTPError, "Header line without a colon"),
        Case("blank before the colon", kAll, ok + "Content-Length : 4\r\n\r\nbody")
            .fails(QDNetworkError::eHTTPError, "White space in the name of a header line"),
        Case("folded field", kAll, ok + "Content-Length: 4\r\nX: a \r\n  b\r\n\r\nbody" + kNext)
            .completes("body")
            .leaves(kNext)
            .endsWithField("X: a b"),
    };
    for (const Case& c : cases) {
        for (const Flavour flavour : c.flavours) {
            SCOPED_TRACE(c.name + " (" + flavourName(flavour) + ")");
            Exchange exchange(flavour, c.scripts());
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
                EXPECT_EQ(exchange.connection()->getDescriptor(), -1);
            }
            if (!c.left.empty()) {
                EXPECT_EQ(JBodyStageRig::readLeft(*exchange.connection(), c.left.size()), c.left);
            }
            if (c.again) {
                exchange.startAgain(c.method.c_str());
                ASSERT_TRUE(exchange.runToEnd());
                EXPECT_EQ(exchange.recorder.calls.back(), "completed");
                if (flavour != Flavour::kDiscard) {
                    EXPECT_EQ(exchange.collected(), c.same ? "same" : "fresh");
                }
                EXPECT_EQ(exchange.peer().requestHeads(0).size(), c.same ? 2u : 1u);
                EXPECT_EQ(exchange.peer().requestHeads(1).size(), c.same ? 0u : 1u);
            }
        }
    }
}

// Nothing the server sends after an answer, on a kept connection, is taken for the next answer:
// the next exchange goes on a new connection instead, wherever those bytes wait as it starts. Late
// ones reach the system while the connection sits idle, after the last receive came up short: an
// answer, the server's end or a reset, which hold no byte to count. Those that come in the read that
// ends the body wait read ahead: a whole answer, or the start of one whose rest the server sends
// only if a request comes.
TEST(JHttpDataCoordinator, NothingSentAfterAnAnswerIsTakenForTheNext) {
    using peers::PeerAction;
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string stray = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray";
    const std::string timeout =
        "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    // The server writes late: once the test saw the exchange complete, and so the body read.
    const auto late = [&](const PeerAction& then) {
        return std::vector<PeerAction>{PeerAction::send(ok), PeerAction::hold(), then};
    };
    const struct {
        const char* what;
        std::vector<PeerAction> answer;  // to the first request
        bool late;                       // the stray bytes come after the body was read
    } cases[] = {
        {"a late 200", late(PeerAction::send(stray)), true},
        {"a late 408", late(PeerAction::send(timeout)), true},
        {"the server's end while idle", late(PeerAction::shutdownWrite()), true},
        {"a reset while idle", late(PeerAction::reset()), true},
        {"a whole answer in the read that ends the body", {PeerAction::sendCut({ok, stray}, 1000)}, false},
        {"an answer's first byte in the read that ends the body",
         {PeerAction::sendCut({ok, stray}, 1)},
         false},
        {"an answer but its last byte", {PeerAction::sendCut({ok, stray}, -1)}, false},
    };
    for (const auto& c : cases) {
        for (const Flavour flavour : {Flavour::kSync, Flavour::kAsync, Flavour::kDiscard}) {
            SCOPED_TRACE(std::string(c.what) + " (" + flavourName(flavour) + ")");
            peers::PeerScript first{PeerAction::awaitRequest()};
            first.insert(first.end(), c.answer.begin(), c.answer.end());
            // A request sent on this connection completes an answer cut.
            first.push_back(PeerAction::awaitRequest());
            first.push_back(PeerAction::sendRest());
            Exchange exchange(flavour, {first, peers::respondWith(kFresh)});
            exchange.start("GET");
            ASSERT_TRUE(exchange.runToEnd());
            ASSERT_EQ(exchange.recorder.calls.back(), "completed");
            const jscheduler::JSocketPtr kept = exchange.connection();
            ASSERT_NE(kept, nullptr);
            if (c.late) {
                exchange.peer().release();
                ASSERT_EQ(kept->waitSocketReadable(JBodyStageRig::kPatiencePasses * JBodyStageRig::kPollMs)
                              .getCode(),
                          2000u)
                    << "the late bytes never came";
            }

            exchange.startAgain("GET");
            ASSERT_TRUE(exchange.runToEnd());
            EXPECT_EQ(exchange.recorder.calls.back(), "completed");
            if (flavour != Flavour::kDiscard) {
                EXPECT_EQ(exchange.collected(), "fresh");
            }
            EXPECT_EQ(kept->getDescriptor(), -1) << "the connection holding the stray bytes is closed";
            EXPECT_EQ(exchange.peer().requestHeads(0).size(), 1u);
            EXPECT_EQ(exchange.peer().requestHeads(1).size(), 1u);
        }
    }
}

TEST(JHttpDataCoordinator, CancelWhileTheBodyArrivesCallsNoListener) {
    for (const Flavour flavour : kAll) {
        SCOPED_TRACE(flavourName(flavour));
        Exchange exchange(
            flavour,
            {{peers::PeerAction::awaitRequest(),
              peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"),
              peers::PeerAction::hold(), peers::PeerAction::send("56789"), peers::PeerAction::close()}});
        exchange.start("GET");
        ASSERT_TRUE(exchange.runUntil([&] { return exchange.inBodyPhase(); }));
        exchange.coordinator->cancel();
        const std::vector<std::string> before = exchange.recorder.calls;
        // The rest of the body comes only after the cancel.
        exchange.peer().release();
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
    // The first body stays incomplete, so the second request goes on a new connection, where it
    // gets no answer.
    Exchange exchange(Flavour::kAsync,
                      {{peers::PeerAction::awaitRequest(),
                        peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234")},
                       {peers::PeerAction::awaitRequest()}},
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
        bool head;  // a status line was read: the listener hears a head
    } cases[] = {
        {"with a body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
        {"without a body", "HTTP/1.1 204 No Content\r\n\r\n", true},
        {"a head that fails", "HTTP/1.1 abc OK\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange exchange(Flavour::kAsync, {peers::respondWith(c.response)});
        Dropper dropper(exchange);
        std::static_pointer_cast<JHttpDataCoordinatorAsyncBase>(exchange.coordinator)
            ->setBodyListener(&dropper);
        exchange.start("GET");
        ASSERT_TRUE(
            exchange.runUntil([&] { return dropper.heads != 0 || !exchange.recorder.calls.empty(); }));
        for (int pass = 0; pass < 3; ++pass) {
            exchange.scheduler.runOnce(JBodyStageRig::kPollMs);
        }

        EXPECT_EQ(dropper.heads, c.head ? 1 : 0);
        if (c.head) {
            EXPECT_THAT(exchange.recorder.calls, ::testing::IsEmpty());
        } else {
            EXPECT_THAT(exchange.recorder.calls, ElementsAre("failed 4004"));
        }
    }
}

}  // namespace
}  // namespace sockets::jhttp
