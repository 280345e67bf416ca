// Public HTTP sessions of the library, started through its exported functions, against the scripted
// TLS peer and nginx on loopback: what the host's handlers hear, on which threads, and which bytes
// the server received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <vantor/vantor.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/httpclient/IHttpClientSessionProvider.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/http/testing/ScriptedContentStream.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"
#include "tests/integration/PublicHttpRig.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificateShapes.h"

namespace qdtest {
namespace {

using endpoint::http::testing::CallbackLog;
using endpoint::http::testing::describe;
using endpoint::http::testing::RecordingSimpleHandler;
using endpoint::http::testing::RecordingStreamHandler;
using endpoint::http::testing::ScriptedContentStream;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantor::http::eHttpMethodGet;
using vantor::http::eHttpMethodPost;
using vantor::types::RefPtr;

constexpr uint32_t kSessionPatientMs = 20000;
// A time-out for requests that are meant to run into it.
constexpr uint32_t kShortMs = 1000;
// Bytes of the chunks a stream request hands over at the most.
constexpr size_t kChunkBytes = 4096;

std::string threadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// "HTTP/1.1 <status>" with a length, the extra header lines (each ending in CR LF) and the body.
std::string answer(const std::string& status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "\r\n" + body;
}

// The body of the one request in received: after its head, unchunked when it came chunked.
std::string bodyOf(const std::string& received) {
    const size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return "";
    }
    const std::string head = received.substr(0, headEnd);
    std::string rest = received.substr(headEnd + 4);
    if (head.find("Transfer-Encoding: chunked") == std::string::npos) {
        return rest;
    }
    std::string body;
    size_t at = 0;
    for (;;) {
        const size_t lineEnd = rest.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            return body;
        }
        const size_t size = std::stoul(rest.substr(at, lineEnd - at), nullptr, 16);
        if (size == 0) {
            return body;
        }
        body += rest.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

// A simple handler that also notes the thread of every callback.
class ThreadNotingHandler : public RecordingSimpleHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override {
        noteThread();
        RecordingSimpleHandler::onResponseReceived(response, body, size);
    }
    void onFailure(vantor::types::IResult* result) override {
        noteThread();
        RecordingSimpleHandler::onFailure(result);
    }
    std::vector<std::string> threads() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_;
    }

private:
    void noteThread() {
        std::lock_guard<std::mutex> guard(mutex_);
        threads_.push_back(threadName());
    }
    mutable std::mutex mutex_;
    std::vector<std::string> threads_;
};

// A stream handler that notes the threads of its chunks and of its other callbacks.
class ThreadNotingStreamHandler : public RecordingStreamHandler {
public:
    void onResponseHeadersReceived(vantor::http::IHttpResponse* response) override {
        note(&others_);
        RecordingStreamHandler::onResponseHeadersReceived(response);
    }
    void onResponseBodyDataChunkReceived(const void* data, size_t size) override {
        note(&chunks_);
        RecordingStreamHandler::onResponseBodyDataChunkReceived(data, size);
    }
    void onResponseReceived(vantor::http::IHttpResponse* response) override {
        note(&others_);
        RecordingStreamHandler::onResponseReceived(response);
    }
    std::vector<std::string> chunkThreads() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return chunks_;
    }
    std::vector<std::string> otherThreads() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return others_;
    }

private:
    void note(std::vector<std::string>* threads) {
        std::lock_guard<std::mutex> guard(mutex_);
        threads->push_back(threadName());
    }
    mutable std::mutex mutex_;
    std::vector<std::string> chunks_;
    std::vector<std::string> others_;
};

// Answers every redirect question with answer, writing it down as "<status> <location>".
class RecordingRedirectCallback : public vantor::http::IHttpRedirectCallback {
public:
    explicit RecordingRedirectCallback(bool answer) : answer_(answer) {}
    bool shouldFollowRedirect(uint16_t status, const char* location) override {
        asked.add(std::to_string(status) + " " + location);
        return answer_;
    }
    CallbackLog asked;

private:
    const bool answer_;
};

class PublicHttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig_.start();
        session_ = PublicHttpRig::newSession();
        ASSERT_NE(session_.get(), nullptr);
    }

    std::unique_ptr<peers::ScriptedHttpPeer> peerOf(std::vector<peers::PeerScript> scripts) const {
        auto peer = std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), rig_.address(), 0,
                                                              PublicHttpRig::peerTls());
        EXPECT_NE(peer->port(), 0);
        return peer;
    }
    // Sends request on the session to handler, keeping the handle until the test ends.
    void sendSimple(const RefPtr<vantor::http::IHttpRequest>& request,
                    vantor::http::IHttpSimpleResponseHandler* handler,
                    vantor::http::IHttpRedirectCallback* redirect = nullptr) {
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(
            session_->sendSimpleRequest(request.get(), kSessionPatientMs, redirect, handler, active.ref()),
            2000u);
        ASSERT_NE(active.get(), nullptr);
        handles_.push_back(active);
    }
    void sendStream(const RefPtr<vantor::http::IHttpRequest>& request,
                    vantor::http::IHttpStreamResponseHandler* handler) {
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(
            session_->sendStreamRequest(request.get(), kSessionPatientMs, nullptr, handler, active.ref()),
            2000u);
        handles_.push_back(active);
    }
    // The outcome of a GET of "/after" on a peer of its own: callbacks of one session run in posting
    // order, so once it is heard every outcome posted before it has been delivered too.
    void drainSession() {
        const auto peer = peerOf({peers::respondWith(answer("200 OK", "after"))});
        RecordingSimpleHandler after;
        sendSimple(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(peer->port(), "/after")),
                   &after);
        ASSERT_TRUE(after.log.waitFor(1));
        EXPECT_THAT(after.log.lines(), ElementsAre("response 200 OK [after]"));
    }

    PublicHttpRig rig_;
    RefPtr<vantor::http::IHttpSession> session_;
    std::vector<RefPtr<vantor::http::IHttpActiveRequest>> handles_;
};

TEST_F(PublicHttpSessionTest, SimpleRequestsHearTheResponseAsTheServerSentIt) {
    // Each answer ends its connection, so that no case finds one of an earlier case kept alive.
    const std::string movedAnswer = answer("200 OK", "moved", "Connection: close\r\n");
    const auto target =
        peerOf({peers::respondWith(movedAnswer, {}, true), peers::respondWith(movedAnswer, {}, true)});
    const std::string moved = PublicHttpRig::url(target->port(), "/moved");
    const std::string redirect = answer("302 Found", "", "Location: " + moved + "\r\nConnection: close\r\n");
    const struct {
        const char* name;
        std::string response;
        std::optional<bool> follow;  // the redirect callback's answer; none: no callback
        std::string heard;
        std::vector<std::string> asked;
    } cases[] = {
        {"200", answer("200 OK", "hello"), std::nullopt, "response 200 OK [hello]", {}},
        {"404 is a response",
         answer("404 Not Found", "missing"),
         std::nullopt,
         "response 404 Not Found [missing]",
         {}},
        {"the reason phrase alone",
         answer("200 Fine Thanks", "x"),
         std::nullopt,
         "response 200 Fine Thanks [x]",
         {}},
        {"a refused redirect is the response", redirect, false, "response 302 Found []", {"302 " + moved}},
        {"an allowed redirect is followed", redirect, true, "response 200 OK [moved]", {"302 " + moved}},
        {"without a callback redirects are followed", redirect, std::nullopt, "response 200 OK [moved]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto peer = peerOf({peers::respondWith(c.response, {}, true)});
        ThreadNotingHandler handler;
        std::optional<RecordingRedirectCallback> callback;
        if (c.follow.has_value()) {
            callback.emplace(*c.follow);
        }
        sendSimple(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(peer->port(), "/page")),
                   &handler, callback.has_value() ? &*callback : nullptr);
        ASSERT_TRUE(handler.log.waitFor(1));
        EXPECT_THAT(handler.log.lines(), ElementsAre(c.heard));
        EXPECT_EQ(callback.has_value() ? callback->asked.lines() : std::vector<std::string>{}, c.asked);
        // Never on the sending thread: on the session's one notification worker.
        EXPECT_THAT(handler.threads(), ElementsAre(StartsWith("Notify")));
        EXPECT_THAT(peer->requestHeads(0).at(0), StartsWith("GET /page HTTP/1.1\r\n"));
    }
}

// The response handed to the callback is the host's to keep: it stays readable after the callback,
// and its header lists are copies.
TEST_F(PublicHttpSessionTest, ARetainedResponseOutlivesItsCallbackAndHandsOutCopies) {
    const auto peer = peerOf({peers::respondWith(answer("201 Created", "made", "X-One: 1\r\n"))});
    RecordingSimpleHandler handler;
    sendSimple(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(peer->port(), "/new")), &handler);
    ASSERT_TRUE(handler.log.waitFor(1));
    handles_.clear();
    drainSession();

    const RefPtr<vantor::http::IHttpResponse> kept = handler.kept;
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(kept->code(), 201);
    EXPECT_STREQ(kept->responseStatusLine(), "Created");
    RefPtr<vantor::http::IHttpHeaders> first;
    ASSERT_EQ(kept->getHeaders(first.ref()), 2000u);
    ASSERT_EQ(first->addHeader("X-Two", "2"), 2000u);
    RefPtr<vantor::http::IHttpHeaders> second;
    ASSERT_EQ(kept->getHeaders(second.ref()), 2000u);
    RefPtr<vantor::types::IString> value;
    ASSERT_EQ(second->getFirstNamedHeader("X-One", value.ref()), 2000u);
    EXPECT_STREQ(value->c_str(), "1");
    RefPtr<vantor::types::IString> absent;
    EXPECT_EQ(second->getFirstNamedHeader("X-Two", absent.ref()), 2008u);
}

// Bodies as the server received them: the parts in the order added, and a stream that breaks its
// word fails the request with the code of what it broke.
TEST_F(PublicHttpSessionTest, BodiesReachTheServerInTheOrderAddedOrFailTheRequest) {
    const platform::testing::FakeTree tree;
    const std::string file = tree.path("part.bin");
    std::ofstream(file, std::ios::binary) << "file";
    using Answer = ScriptedContentStream::Answer;
    const struct {
        const char* name;
        std::vector<Answer> stream;
        std::optional<uint64_t> fixedSize;
        bool withBlockAndFile;
        std::string received;  // the body; empty for a failure
        std::string failure;   // in the failure's reason; empty for a response
    } cases[] = {
        {"a block, a stream and a file", {{2000, "stream-"}}, std::nullopt, true, "block-stream-file", ""},
        {"the same with a fixed size", {{2000, "stream-"}}, 7, true, "block-stream-file", ""},
        {"a stream that ends at once", {}, std::nullopt, false, "", ""},
        {"2000 with nothing filled ends the stream",
         {{2000, "ab"}, {2000, ""}, {2000, "cd"}},
         std::nullopt,
         false,
         "ab",
         ""},
        {"a stream shorter than its size", {{2000, "short"}}, 9, false, "", "shorter than claimed"},
        {"a stream longer than its size", {{2000, "longer"}}, 3, false, "", "longer than claimed"},
        {"a stream that fails", {{2000, "ok"}, {2001, ""}}, std::nullopt, false, "", "Error occurred"},
        {"a stream that fills more than asked",
         {{2000, "x", 5000}},
         std::nullopt,
         false,
         "",
         "filled 5000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto peer = peerOf({peers::respondWith(answer("200 OK", "thanks"), {}, true)});
        ScriptedContentStream stream(c.stream, c.fixedSize);
        const RefPtr<vantor::http::IHttpRequest> request =
            PublicHttpRig::newRequest(eHttpMethodPost, PublicHttpRig::url(peer->port(), "/upload"));
        if (c.withBlockAndFile) {
            ASSERT_EQ(request->addBodyBlock("block-", 6), 2000u);
        }
        ASSERT_EQ(request->addBodyStream(&stream), 2000u);
        if (c.withBlockAndFile) {
            ASSERT_EQ(request->addBodyFile(file.c_str()), 2000u);
        }
        RecordingSimpleHandler handler;
        sendSimple(request, &handler);
        ASSERT_TRUE(handler.log.waitFor(1));
        const std::string heard = handler.log.lines().at(0);
        if (c.failure.empty()) {
            EXPECT_EQ(heard, "response 200 OK [thanks]");
            EXPECT_EQ(bodyOf(peer->received(0)), c.received);
        } else {
            // The send stage fails the request (2304) and names the stream's failure in the path.
            EXPECT_THAT(heard, StartsWith("failure 2304 "));
            EXPECT_THAT(heard, HasSubstr(c.failure));
        }
        for (size_t maximum : stream.maxima()) {
            EXPECT_LE(maximum, kChunkBytes);
        }
        // The stream is done with once the request has ended.
        handles_.clear();
    }
}

// A failure after the send is told once, with the mapped code and the failure's path as its reason;
// nothing else follows it.
TEST_F(PublicHttpSessionTest, AClosedPortIsOneFailure) {
    // Held bound without a listener for the test's life, so that no program's listener takes it.
    const sockets::jscheduler::JRefusingPort refusing(rig_.address());
    ASSERT_NE(refusing.port, 0);
    RecordingSimpleHandler handler;
    // Nobody answers: the request waits for a connection until its own time-out.
    RefPtr<vantor::http::IHttpActiveRequest> active;
    ASSERT_EQ(session_->sendSimpleRequest(
                  PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(refusing.port, "/")).get(),
                  kShortMs, nullptr, &handler, active.ref()),
              2000u);
    ASSERT_TRUE(handler.log.waitFor(1));
    drainSession();
    const std::vector<std::string> lines = handler.log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // A network failure.
    EXPECT_THAT(lines[0], StartsWith("failure 23"));
    EXPECT_THAT(lines[0], HasSubstr(" at "));
}

// HTTPS to an address: the server's certificate must hold that address as an IP address entry. A
// leaf that names the address only as a DNS name and common name is refused, and the request ends
// as a request without a connection does, at its time-out.
TEST_F(PublicHttpSessionTest, AnAddressIsCheckedAgainstTheCertificatesAddressEntries) {
    const TestCertificateSet& certs = TestCertificateSet::instance();
    CertificateSpec addressOnly;
    addressOnly.commonName = "server.test";
    const auto addressLeaf =
        issueWithAltNames(addressOnly, "IP:" + rig_.host(), certs.leafKey, certs.intermediate.get());
    CertificateSpec addressAsName;
    addressAsName.commonName = rig_.host();
    addressAsName.dnsNames = {rig_.host()};
    const auto nameLeaf = TestCertificate::issue(addressAsName, certs.leafKey, certs.intermediate.get());
    const struct {
        const char* what;
        const TestCertificate* leaf;
        uint32_t timeoutMs;
        const char* heard;
    } cases[] = {
        {"an IP address entry", addressLeaf.get(), kSessionPatientMs, "response 200 "},
        {"the address as a name", nameLeaf.get(), kShortMs, "failure 2302 Timed out wating for connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpensslTlsServer server;
        ASSERT_TRUE(server.start(*c.leaf, {certs.intermediate.get()}, {"-www"}, rig_.host() + ":0"))
            << server.process().output();
        const std::string address = "https://" + rig_.host() + ":" + std::to_string(server.port()) + "/";
        RecordingSimpleHandler handler;
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(session_->sendSimpleRequest(PublicHttpRig::newRequest(eHttpMethodGet, address).get(),
                                              c.timeoutMs, nullptr, &handler, active.ref()),
                  2000u);
        ASSERT_TRUE(handler.log.waitFor(1));
        EXPECT_THAT(handler.log.lines(), ElementsAre(StartsWith(c.heard)));
    }
}

// An aborted request is not heard of again, and a header value that would split the head fails the
// request before anything reaches the server.
TEST_F(PublicHttpSessionTest, AbortedOrUnsendableRequestsReachNoHandlerOrNoServer) {
    // The peer takes the request and never answers it.
    const auto silent = peerOf({{peers::PeerAction::awaitRequest(), peers::PeerAction::awaitText("never")}});
    RecordingSimpleHandler aborted;
    RefPtr<vantor::http::IHttpActiveRequest> active;
    ASSERT_EQ(
        session_->sendSimpleRequest(
            PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(silent->port(), "/slow")).get(),
            kSessionPatientMs, nullptr, &aborted, active.ref()),
        2000u);
    active->abort();
    active->abort();

    const auto untouched = peerOf({peers::respondWith(answer("200 OK", "no"))});
    const RefPtr<vantor::http::IHttpRequest> split =
        PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(untouched->port(), "/split"));
    ASSERT_EQ(split->addHeader("X-Split", "a\r\nInjected: yes"), 2000u);
    RecordingSimpleHandler refused;
    sendSimple(split, &refused);
    ASSERT_TRUE(refused.log.waitFor(1));
    EXPECT_THAT(refused.log.lines(), ElementsAre(StartsWith("failure 2005 ")));

    // User information, even empty, is no part of an address: the request fails at once instead of
    // looking up the name with its "@".
    for (const char* userinfo : {"@", "user@", "user:pw@"}) {
        SCOPED_TRACE(userinfo);
        RecordingSimpleHandler unparsed;
        sendSimple(PublicHttpRig::newRequest(eHttpMethodGet,
                                             "https://" + std::string(userinfo) +
                                                 "localhost:" + std::to_string(untouched->port()) + "/ok"),
                   &unparsed);
        ASSERT_TRUE(unparsed.log.waitFor(1));
        EXPECT_THAT(unparsed.log.lines(),
                    ElementsAre(StartsWith("failure 2017 Failed to parse absolute URI")));
    }

    drainSession();
    EXPECT_TRUE(aborted.log.lines().empty());
    EXPECT_EQ(untouched->received(0), "");
}

// A host may let go of a request's handle as soon as the send returns: the request still runs, and its
// handler hears the one outcome. Both ends come before a request sent after them, so nothing follows.
TEST_F(PublicHttpSessionTest, ARequestWhoseHandleWasLetGoIsStillHeardOnce) {
    const auto simplePeer = peerOf({peers::respondWith(answer("200 OK", "simple"))});
    const auto streamPeer = peerOf({peers::respondWith(answer("200 OK", "stream"))});
    RecordingSimpleHandler simple;
    RecordingStreamHandler stream;
    {
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(
            session_->sendSimpleRequest(
                PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(simplePeer->port(), "/simple"))
                    .get(),
                kSessionPatientMs, nullptr, &simple, active.ref()),
            2000u);
    }
    {
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(
            session_->sendStreamRequest(
                PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(streamPeer->port(), "/stream"))
                    .get(),
                kSessionPatientMs, nullptr, &stream, active.ref()),
            2000u);
    }
    ASSERT_TRUE(simple.log.waitFor(1));
    ASSERT_TRUE(stream.log.waitForLineStarting({"response ", "failure "}));
    drainSession();
    EXPECT_THAT(simple.log.lines(), ElementsAre("response 200 OK [simple]"));
    EXPECT_THAT(stream.log.lines(), ElementsAre("headers 200 OK", "chunk stream", "response 200 OK"));
}

TEST_F(PublicHttpSessionTest, StreamRequestsHearHeadersChunksAndTheEndOrTheCollectedBody) {
    const std::string large = NginxProcess::generatedContent(10000);
    const auto peer = peerOf({peers::respondWith(answer("200 OK", large))});
    const auto gone = peerOf({peers::respondWith(answer("404 Not Found", "gone"))});
    ThreadNotingStreamHandler found;
    sendStream(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(peer->port(), "/large")), &found);
    ASSERT_TRUE(found.log.waitForLineStarting({"response ", "failure "}));
    const std::vector<std::string> lines = found.log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "headers 200 OK");
    EXPECT_EQ(lines.back(), "response 200 OK");
    std::string body;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].rfind("chunk ", 0), 0u) << lines[i];
        const std::string chunk = lines[i].substr(6);
        EXPECT_LE(chunk.size(), kChunkBytes);
        body += chunk;
    }
    EXPECT_EQ(body, large);
    EXPECT_THAT(found.otherThreads(), ElementsAre(StartsWith("Notify"), StartsWith("Notify")));
    EXPECT_THAT(found.chunkThreads(), Each(StartsWith("JAsyncBuffered")));

    RecordingStreamHandler missing;
    sendStream(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(gone->port(), "/missing")),
               &missing);
    ASSERT_TRUE(missing.log.waitFor(1));
    drainSession();
    EXPECT_THAT(missing.log.lines(), ElementsAre("no data 404 Not Found [gone]"));
}

// 4 MiB from nginx arrive whole and in order, every chunk before the end.
TEST_F(PublicHttpSessionTest, AStreamOfFourMebibytesFromNginxArrivesWhole) {
    constexpr uint64_t kSize = 4 * 1024 * 1024;
    NginxProcess server;
    server.addGeneratedFile("large.bin", kSize);
    server.listenOn(rig_.host());
    ASSERT_TRUE(server.start({}, PublicHttpRig::nginxTls())) << server.process().output();

    class Counting : public vantor::http::IHttpStreamResponseHandler {
    public:
        void onResponseHeadersReceived(vantor::http::IHttpResponse* response) override {
            log.add("headers " + describe(response));
        }
        void onResponseBodyDataChunkReceived(const void* data, size_t size) override {
            // Compared as it comes, with the content nginx generates (a 4 MiB log would be slow).
            const char* bytes = static_cast<const char*>(data);
            for (size_t i = 0; i < size; ++i) {
                matches = matches && bytes[i] == static_cast<char>('a' + (received + i) % 26);
            }
            matches = matches && size <= kChunkBytes;
            received += size;
        }
        void onResponseReceived(vantor::http::IHttpResponse* response) override {
            log.add("response " + describe(response) + " after " + std::to_string(received));
        }
        void onNoDataResponseReceived(vantor::http::IHttpResponse* response, const void*, size_t) override {
            log.add("no data " + describe(response));
        }
        void onFailure(vantor::types::IResult* result) override {
            log.add("failure " + std::to_string(result->code()) + " " + result->reason());
        }
        CallbackLog log;
        uint64_t received = 0;  // on the submitter's thread, read after the end
        bool matches = true;
    } handler;
    sendStream(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(server.port(), "/large.bin")),
               &handler);
    ASSERT_TRUE(handler.log.waitFor(2));
    EXPECT_THAT(handler.log.lines(),
                ElementsAre("headers 200 OK", "response 200 OK after " + std::to_string(kSize)));
    EXPECT_TRUE(handler.matches);
}

// A stream handler may, inside a chunk, let go of the last reference to its session or stop the library:
// the call returns once the session has ended, the request's failure heard before, and no chunk follows.
TEST_F(PublicHttpSessionTest, AStreamHandlerMayEndItsSessionOrTheLibraryInsideAChunk) {
    // Does what it is given inside its first chunk, then notes "returned".
    class EndingInside : public RecordingStreamHandler {
    public:
        explicit EndingInside(std::function<void()> end) : end_(std::move(end)) {}
        void onResponseBodyDataChunkReceived(const void* /*data*/, size_t /*size*/) override {
            log.add("chunk");
            // The chunks come one at a time, on the download's thread.
            if (std::exchange(first_, false)) {
                end_();
                log.add("returned");
            }
        }

    private:
        const std::function<void()> end_;
        bool first_ = true;
    };
    struct Case {
        const char* what;
        bool terminates;
    };
    // Many chunks: more are on their way when the first ends the session. The library's stop goes last.
    const std::string body(16 * kChunkBytes, 'x');
    const auto heard = ElementsAre("headers 200 OK", "chunk",
                                   StartsWith("failure 2035 HTTP server agent shut down"), "returned");
    std::vector<std::unique_ptr<EndingInside>> handlers;
    for (const Case& c : {Case{"last reference let go", false}, Case{"terminate", true}}) {
        SCOPED_TRACE(c.what);
        const auto peer = peerOf({peers::respondWith(answer("200 OK", body))});
        RefPtr<vantor::http::IHttpSession> session = PublicHttpRig::newSession();
        std::promise<void> called;
        const std::shared_future<void> callReturned = called.get_future().share();
        EndingInside& handler = *handlers.emplace_back(std::make_unique<EndingInside>([&, callReturned] {
            // The test's own call through the session must be over before its last reference may go.
            callReturned.wait();
            if (c.terminates) {
                vantor::auth::terminate();
            } else {
                session.reset();
            }
        }));
        {
            RefPtr<vantor::http::IHttpActiveRequest> active;
            const uint32_t sent = session->sendStreamRequest(
                PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(peer->port(), "/large")).get(),
                kSessionPatientMs, nullptr, &handler, active.ref());
            called.set_value();
            ASSERT_EQ(sent, 2000u);
        }
        if (!handler.log.waitForLineStarting({"returned"})) {
            // A call that never returns holds the library, and the tear-down would wait for it for good.
            ADD_FAILURE() << "the chunk's call did not return: "
                          << ::testing::PrintToString(handler.log.lines());
            std::abort();
        }
        EXPECT_THAT(handler.log.lines(), heard);
    }
    // The library has stopped, so a chunk that reached the first handler after it returned shows now.
    EXPECT_THAT(handlers.front()->log.lines(), heard);
}

// Once the library's stop has begun, no session sends a queued request. The stop shuts its sessions
// down one after the other and waits for each one's handlers; a session later in line used to go on
// meanwhile, handing the request queued behind an answer to the connection the answer freed, so that the
// server answered a request whose host then heard 2035. Here a handler of the first session holds the
// stop while the second session's two requests are answered: the third one, queued behind them, never
// reaches the server and fails with the shutdown.
TEST_F(PublicHttpSessionTest, NoSessionSendsAQueuedRequestOnceTheStopHasBegun) {
    const std::string ok = answer("200 OK", "ok");
    const peers::PeerScript heldAnswer = {peers::PeerAction::awaitRequest(), peers::PeerAction::hold(),
                                          peers::PeerAction::send(ok), peers::PeerAction::awaitRequest(),
                                          peers::PeerAction::send(ok)};
    const auto busy = peerOf({heldAnswer, heldAnswer});
    const auto first = peerOf({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(ok),
                                peers::PeerAction::awaitRequest()}});
    // Holds its session's Notify worker, and so the stop, until the test lets it go on.
    class Holding : public RecordingSimpleHandler {
    public:
        void onResponseReceived(vantor::http::IHttpResponse* response, const void* body,
                                size_t size) override {
            RecordingSimpleHandler::onResponseReceived(response, body, size);
            static_cast<void>(goOn.wait_for(std::chrono::seconds(60)));
        }
        std::promise<void> release;
        std::shared_future<void> goOn = release.get_future().share();
    } holding;

    const RefPtr<vantor::http::IHttpSession> later = PublicHttpRig::newSession();
    RecordingSimpleHandler answered[2];
    RecordingSimpleHandler queued;
    const char* const paths[] = {"/answered", "/answered", "/queued"};
    vantor::http::IHttpSimpleResponseHandler* const handlers[] = {&answered[0], &answered[1], &queued};
    for (size_t i = 0; i < 3; ++i) {
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(
            later->sendSimpleRequest(
                PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(busy->port(), paths[i])).get(),
                kSessionPatientMs, nullptr, handlers[i], active.ref()),
            2000u);
        handles_.push_back(active);
    }
    // Both connections carry a request: the third waits in the queue.
    ASSERT_TRUE(busy->waitHeld(2));
    sendSimple(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(first->port(), "/first")),
               &holding);
    ASSERT_TRUE(holding.log.waitFor(1));

    std::thread stopping([this] { rig_.stop(); });
    // The first session's shutdown closed its kept connection: the stop has begun.
    ASSERT_TRUE(first->waitDone());
    busy->release();
    busy->release();
    for (RecordingSimpleHandler& handler : answered) {
        ASSERT_TRUE(handler.log.waitFor(1));
    }
    holding.release.set_value();
    stopping.join();

    for (RecordingSimpleHandler& handler : answered) {
        EXPECT_THAT(handler.log.lines(), ElementsAre("response 200 OK [ok]"));
    }
    EXPECT_THAT(queued.log.lines(), ElementsAre(StartsWith("failure 2035 HTTP server agent shut down")));
    ASSERT_TRUE(busy->waitDone());
    for (size_t connection : {0u, 1u}) {
        EXPECT_THAT(busy->requestHeads(connection), Each(StartsWith("GET /answered "))) << connection;
    }
}

// A session whose making a stop overtakes ends with that stop: createHttpSession answers 2007 and the
// private session it made is shut down. Before, a session made while the stop ran was remembered for
// the stop after the stop had shut the sessions down, and outlived the library with its thread.
TEST_F(PublicHttpSessionTest, ASessionMadeWhileTheStopRunsEndsWithIt) {
    // The library's client sessions, which let another thread stop the library while a session is
    // made, once the private session under it exists.
    class StoppingClientSessions : public comm::httpclient::IHttpClientSessionProvider {
    public:
        explicit StoppingClientSessions(comm::httpclient::IHttpClientSessionProviderPtr clients)
            : clients_(std::move(clients)) {}
        QDResult createClientSession(const comm::http::IHttpSessionOpaquePtr& session, bool ownsSession,
                                     comm::httpclient::IHttpClientSessionPtr& clientSession) override {
            made = session;
            const QDResult created = clients_->createClientSession(session, ownsSession, clientSession);
            std::thread([] { vantor::auth::terminate(); }).join();
            return created;
        }
        QDResult getSharedClientSession(comm::httpclient::IHttpClientSessionPtr& clientSession) override {
            return clients_->getSharedClientSession(clientSession);
        }
        comm::http::IHttpSessionOpaquePtr made;

    private:
        const comm::httpclient::IHttpClientSessionProviderPtr clients_;
    };
    const auto stopping =
        std::make_shared<StoppingClientSessions>(endpoint::http::HttpClientSessionProviderHolder::get());
    endpoint::http::HttpClientSessionProviderHolder::set(stopping);

    RefPtr<vantor::http::IHttpSession> made;
    EXPECT_EQ(vantor::http::createHttpSession(made.ref()), 2007u);
    EXPECT_EQ(made.get(), nullptr);
    ASSERT_NE(stopping->made, nullptr);
    uint32_t idleSeconds = 0;
    EXPECT_EQ(stopping->made->getServerIdleTimeout(idleSeconds).getCode(), QDError::eBadState);
}

// After terminate a session the host still holds sends nothing; a request in flight ends with one
// outcome at most, and nothing breaks.
TEST_F(PublicHttpSessionTest, AfterTerminateAHeldSessionSendsNothing) {
    const auto silent = peerOf({{peers::PeerAction::awaitRequest(), peers::PeerAction::awaitText("never")}});
    RecordingSimpleHandler inFlight;
    sendSimple(PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(silent->port(), "/slow")),
               &inFlight);
    const RefPtr<vantor::http::IHttpRequest> request =
        PublicHttpRig::newRequest(eHttpMethodGet, PublicHttpRig::url(silent->port(), "/later"));
    rig_.stop();

    RecordingSimpleHandler later;
    RefPtr<vantor::http::IHttpActiveRequest> active;
    EXPECT_EQ(session_->sendSimpleRequest(request.get(), kSessionPatientMs, nullptr, &later, active.ref()),
              2007u);
    EXPECT_EQ(active.get(), nullptr);
    handles_.clear();
    session_ = RefPtr<vantor::http::IHttpSession>();
    EXPECT_LE(inFlight.log.lines().size(), 1u);
    EXPECT_TRUE(later.log.lines().empty());
}

}  // namespace
}  // namespace qdtest
