/*
 * Drives client requests end to end through ClientRequestRig: each test starts a request on a
 * client session, waits for the scripted factory to make its inner requests, answers them, and
 * compares what was sent with what the caller heard. A Made record describes one inner request,
 * with method, host, uri, headers, body and settings, and sent turns it into one comparable line.
 * The table test walks the redirect rules case by case, and the others cover the redirect limit,
 * failures before any answer, the thread a report comes on, inner outcomes passed unchanged,
 * cancel, a dropped handle and a shut-down session. The log capture attached in SetUp lets a case
 * check the warning for a body that cannot be rewound.
 */
#include "comm/httpclient/HttpClientRequestBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpSessionProvider.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "comm/httpclient/testing/ClientRequestRig.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::httpclient {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Made = ScriptedIoProviderFactory::Made;

// The same codes the request base uses for GET and HEAD; any other code, such as kPost, is turned
// into GET by a 302 or 303.
constexpr int32_t kGet = 0;
constexpr int32_t kPost = 1;
constexpr int32_t kHead = 4;

// An unknown code prints "?", so a wrong method shows in the compared line instead of passing
// quietly.
const char* methodName(int32_t method) {
    switch (method) {
        case kGet:
            return "GET";
        case kPost:
            return "POST";
        case kHead:
            return "HEAD";
        default:
            return "?";
    }
}

// "<method> <host><uri>", then " body" when a body goes with it, then each header as " name=value".
std::string sent(const Made& made) {
    // Example: a POST with host "server.test", uri "/a", a body and the header X-Keep: 1 gives
    // "POST server.test/a body X-Keep=1". Headers appear in list order, so a comparison also shows
    // that removing some left the others in place.
    std::string line = std::string(methodName(made.request.method)) + " " + made.request.host.c_str() +
                       made.request.uri.c_str();
    if (made.body != nullptr) {
        line += " body";
    }
    for (const auto& header : made.request.headers) {
        line += std::string(" ") + header.name.c_str() + "=" + header.value.c_str();
    }
    return line;
}

// Reads the body of an inner request back as its sender would, to the end.
std::string sendBody(const Made& made) {
    http::IHttpBodyReaderPtr reader;
    // A new reader from the inner request's upload, read up to 4096 bytes.
    EXPECT_EQ(made.body->createBodyReader(reader).getCode(), QDError::eNoError);
    return http::readBack(*reader, 4096).bytes;
}

// Hands the inner request a success with status, headers and body; the returned QDResult is the
// request base's answer, eBadState once the handle has gone.
QDResult answer(const Made& made, int32_t status, const Headers& headers, const std::string& body = "") {
    return made.exchange->onExchangeSuccess(ClientRequestRig::responseOf(status, headers),
                                            ClientRequestRig::blockOf(body));
}

class ClientRequestTest : public ::testing::Test {
protected:
    // Capture starts with each test, so warned sees only that test's records.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    // True when any warning record contains text; records at other levels are ignored.
    bool warned(const std::string& text) {
        for (const QDLogCapture::Record& record : log_.records()) {
            if (record.level == QDLogLevel::eWarning && record.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    QDLogCapture log_;
};

TEST_F(ClientRequestTest, RedirectAnswersAreFollowedOrReportedAsTheTableSays) {
    enum class Body { kNone, kMemory, kEmpty, kUnrewindable };
    struct Answer {
        int32_t status;
        Headers headers;
    };
    struct Case {
        const char* what;
        int32_t method;
        Headers headers;
        Body body;
        bool follow;
        QDResultCode listenerAnswer;  // 0: no redirect listener
        std::vector<Answer> answers;  // one per inner request, in order
        // One line per inner request in sent's format; their count must also equal the factory's.
        std::vector<std::string> sent;
        // The caller's lines, "answer <status> <body>" or "failure <code> <text>".
        std::vector<std::string> heard;
        // "<status> <location>" per question to the redirect listener, the location as the answer
        // gave it; compared only when there is a listener.
        std::vector<std::string> asked;
        bool warned;
    };
    // X-Keep is in both header sets to show that only the named headers are removed.
    const Headers bodyHeaders = {{"Content-Type", "text/plain"}, {"Content-Length", "5"}, {"X-Keep", "1"}};
    const Headers credentials = {{"Authorization", "Bearer t"},
                                 {"Proxy-Authorization", "Basic p"},
                                 {"Cookie", "a=1"},
                                 {"X-Keep", "1"}};
    // Where the last answer is a redirect, it is not followed and the caller hears that answer or
    // its failure. In the capitals case the listener is asked with the location as written while
    // the next request uses the normal form. In the POST-303-back-to-A case the loop is still
    // found, because the visited set keeps the current address when the method changes.
    const Case cases[] = {
        {"POST answered 302 goes on as a GET without body or body headers",
         kPost,
         bodyHeaders,
         Body::kMemory,
         true,
         0,
         {{302, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"POST server.test/a body Content-Type=text/plain Content-Length=5 X-Keep=1",
          "GET server.test/b X-Keep=1"},
         {"answer 200 "},
         {},
         false},
        {"POST answered 303 as well",
         kPost,
         bodyHeaders,
         Body::kMemory,
         true,
         0,
         {{303, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"POST server.test/a body Content-Type=text/plain Content-Length=5 X-Keep=1",
          "GET server.test/b X-Keep=1"},
         {"answer 200 "},
         {},
         false},
        {"HEAD answered 303 stays a HEAD",
         kHead,
         {},
         Body::kNone,
         true,
         0,
         {{303, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"HEAD server.test/a", "HEAD server.test/b"},
         {"answer 200 "},
         {},
         false},
        {"POST answered 307 is sent again with its body",
         kPost,
         bodyHeaders,
         Body::kMemory,
         true,
         0,
         {{307, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"POST server.test/a body Content-Type=text/plain Content-Length=5 X-Keep=1",
          "POST server.test/b body Content-Type=text/plain Content-Length=5 X-Keep=1"},
         {"answer 200 "},
         {},
         false},
        {"POST answered 301 as well",
         kPost,
         {},
         Body::kMemory,
         true,
         0,
         {{301, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"POST server.test/a body", "POST server.test/b body"},
         {"answer 200 "},
         {},
         false},
        {"a body that cannot start again makes the 307 the outcome",
         kPost,
         {},
         Body::kUnrewindable,
         true,
         0,
         {{307, {{"Location", "https://server.test/b"}}}},
         {"POST server.test/a body"},
         {"answer 307 "},
         {},
         true},
        {"a GET with an empty upload follows a 307",
         kGet,
         {},
         Body::kEmpty,
         true,
         0,
         {{307, {{"Location", "https://server.test/b"}}}, {200, {}}},
         {"GET server.test/a body", "GET server.test/b body"},
         {"answer 200 "},
         {},
         false},
        {"308 is an answer like any other",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{308, {{"Location", "https://server.test/b"}}}},
         {"GET server.test/a"},
         {"answer 308 "},
         {},
         false},
        {"without followRedirects a 302 is the outcome",
         kGet,
         {},
         Body::kNone,
         false,
         0,
         {{302, {{"Location", "https://server.test/b"}}}},
         {"GET server.test/a"},
         {"answer 302 "},
         {},
         false},
        {"the location header in any case, the first of several",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"LOCATION", "https://server.test/first"}, {"location", "https://server.test/second"}}},
          {200, {}}},
         {"GET server.test/a", "GET server.test/first"},
         {"answer 200 "},
         {},
         false},
        {"a path-only location",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "/b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Redirect location not absolute URL"},
         {},
         false},
        {"a port that is no number",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://server.test:x8/b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"a bracketed host followed by a query",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://[::1]?b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"a bracketed host followed by a fragment",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://[::1]#b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"a bracketed host that is not closed",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://[::1/b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"user information, even empty",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://@server.test/b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"user information with a password",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://user:pw@server.test/b"}}}},
         {"GET server.test/a"},
         {"failure 2017 Malformed redirect location URL"},
         {},
         false},
        {"a host name followed by a query",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://other.test?b"}}}, {200, {}}},
         {"GET server.test/a", "GET other.test/?b"},
         {"answer 200 "},
         {},
         false},
        {"no location",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{301, {{"Content-Type", "text/html"}}}},
         {"GET server.test/a"},
         {"failure 2025 Missing location for redirect"},
         {},
         false},
        {"scheme and host in capitals with the default port",
         kGet,
         {},
         Body::kNone,
         true,
         QDError::eNoError,
         {{302, {{"Location", "HTTPS://SERVER.TEST:443/Path?q=1#Frag"}}}, {200, {}}},
         {"GET server.test/a", "GET server.test/Path?q=1#Frag"},
         {"answer 200 "},
         {"302 HTTPS://SERVER.TEST:443/Path?q=1#Frag"},
         false},
        {"a redirect to the address itself",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://Server.test:443/a"}}}},
         {"GET server.test/a"},
         {"failure 2034 Redirect loop detected"},
         {},
         false},
        {"A to B and back to A",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://server.test/b"}}}, {302, {{"Location", "https://server.test/a"}}}},
         {"GET server.test/a", "GET server.test/b"},
         {"failure 2034 Redirect loop detected"},
         {},
         false},
        {"POST to A, 303 to B, 302 back to A",
         kPost,
         {},
         Body::kMemory,
         true,
         0,
         {{303, {{"Location", "https://server.test/b"}}}, {302, {{"Location", "https://server.test/a"}}}},
         {"POST server.test/a body", "GET server.test/b"},
         {"failure 2034 Redirect loop detected"},
         {},
         false},
        {"credentials stay with their origin",
         kGet,
         credentials,
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "https://server.test/b"}}},
          {302, {{"Location", "https://other.test/c"}}},
          {200, {}}},
         {"GET server.test/a Authorization=Bearer t Proxy-Authorization=Basic p Cookie=a=1 X-Keep=1",
          "GET server.test/b Authorization=Bearer t Proxy-Authorization=Basic p Cookie=a=1 X-Keep=1",
          "GET other.test/c X-Keep=1"},
         {"answer 200 "},
         {},
         false},
        {"another port is another origin",
         kGet,
         credentials,
         Body::kNone,
         true,
         0,
         {{307, {{"Location", "https://server.test:8443/b"}}}, {200, {}}},
         {"GET server.test/a Authorization=Bearer t Proxy-Authorization=Basic p Cookie=a=1 X-Keep=1",
          "GET server.test:8443/b X-Keep=1"},
         {"answer 200 "},
         {},
         false},
        {"https to http without a listener is not followed",
         kGet,
         {},
         Body::kNone,
         true,
         0,
         {{302, {{"Location", "http://server.test/b"}}}},
         {"GET server.test/a"},
         {"answer 302 "},
         {},
         false},
        {"https to http allowed by the listener finds no provider",
         kGet,
         {},
         Body::kNone,
         true,
         QDError::eNoError,
         {{302, {{"Location", "http://server.test/b"}}}},
         {"GET server.test/a"},
         {"failure 2008 Redirect to plain HTTP refused"},
         {"302 http://server.test/b"},
         false},
        {"a listener that answers yes",
         kGet,
         {},
         Body::kNone,
         true,
         QDStatus::eYes,
         {{301, {{"Location", "https://other.test/b"}}}, {204, {}}},
         {"GET server.test/a", "GET other.test/b"},
         {"answer 204 "},
         {"301 https://other.test/b"},
         false},
        {"a listener that refuses",
         kGet,
         {},
         Body::kNone,
         true,
         QDError::eNotReady,
         {{302, {{"Location", "https://other.test/b"}}}},
         {"GET server.test/a"},
         {"answer 302 "},
         {"302 https://other.test/b"},
         false},
    };
    // A fresh rig per case keeps inner-request counts and caller lines from leaking between cases,
    // and log_ is cleared for the same reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        ClientRequestRig rig;
        http::IHttpBodyUploadPtr body;
        std::shared_ptr<http::ScriptedHttpBodyReader> stream;
        // kMemory holds "hello" and can start again; kEmpty has no source reader, so rewindBody
        // passes over it though sent still shows " body"; kUnrewindable is a five-byte stream
        // whose rewind answers eNotImplemented.
        switch (c.body) {
            case Body::kNone:
                break;
            case Body::kMemory:
                ASSERT_EQ(
                    rig.client->createMemoryBodyUpload(ClientRequestRig::blockOf("hello"), body).getCode(),
                    QDError::eNoError);
                break;
            case Body::kEmpty:
                ASSERT_EQ(rig.client->createEmptyBodyUpload(body).getCode(), QDError::eNoError);
                break;
            case Body::kUnrewindable:
                stream = std::make_shared<http::ScriptedHttpBodyReader>(
                    QDError::eNoError, 5, http::ScriptedHttpBodyReader::stepsOf({5}));
                stream->setRewindCode(QDError::eNotImplemented);
                ASSERT_EQ(rig.client->createStreamBodyUpload(stream, body).getCode(), QDError::eNoError);
                break;
        }
        // 0 in the table means no listener, so only redirects that keep the scheme are followed;
        // any other code is what the recording listener answers each question with.
        const auto redirects =
            c.listenerAnswer == 0 ? nullptr : std::make_shared<RecordingRedirectListener>(c.listenerAnswer);
        http::IHttpExchangePtr handle;
        ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(c.method, "https://server.test/a", c.headers),
                               handle, body, c.follow, redirects)
                      .getCode(),
                  QDError::eNoError);

        std::vector<std::string> wasSent;
        // Each expected inner request is awaited before it is answered, so the next one exists
        // only if the previous answer was followed.
        for (size_t i = 0; i < c.answers.size(); ++i) {
            const Made made = rig.factory->waitFor(i + 1);
            ASSERT_EQ(made.kind, "exchange");
            wasSent.push_back(sent(made));
            if (c.body == Body::kMemory && made.body != nullptr) {
                // Each inner request reads the whole body, so a body not started again would be empty.
                EXPECT_EQ(sendBody(made), "hello");
            }
            ClientRequestRig::delivered(answer(made, c.answers[i].status, c.answers[i].headers));
        }
        // Waits for as many caller lines as expected before comparing; the factory count then
        // shows no inner request was made after the last answer.
        EXPECT_EQ(rig.caller->waitFor(c.heard.size()), c.heard);
        EXPECT_EQ(wasSent, c.sent);
        EXPECT_EQ(rig.factory->count(), c.sent.size());
        if (redirects != nullptr) {
            EXPECT_EQ(redirects->asked(), c.asked);
        }
        // Only the unrewindable case logs this warning; every other case checks that it is absent.
        EXPECT_EQ(warned("Cannot follow 307 redirect since the request body cannot be rewound"), c.warned);
    }
}

// Each answer points to the next number, so every address is new and only the count stops the
// chain: inner requests /0 to /20, and the redirect answered to /20 fails.
TEST_F(ClientRequestTest, TwentyRedirectsAreFollowedAndTheTwentyFirstFails) {
    ClientRequestRig rig;
    http::IHttpExchangePtr handle;
    ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, "https://server.test/0"), handle).getCode(),
              QDError::eNoError);
    // Runs kMaxRedirects + 1 times, once per inner request the limit allows.
    for (size_t i = 0; i <= HttpClientRequestBase::kMaxRedirects; ++i) {
        const Made made = rig.factory->waitFor(i + 1);
        EXPECT_EQ(made.request.uri, QDString(("/" + std::to_string(i)).c_str()));
        ClientRequestRig::delivered(
            answer(made, 302, {{"Location", "https://server.test/" + std::to_string(i + 1)}}));
    }
    EXPECT_THAT(rig.caller->waitFor(1), ElementsAre("failure 2034 Too many redirects"));
    EXPECT_EQ(rig.factory->count(), HttpClientRequestBase::kMaxRedirects + 1);
}

// Each case fails at a different stage: parsing, scheme lookup, the factory's provider step or the
// provider's create step; only the last has made an inner request.
TEST_F(ClientRequestTest, FailuresBeforeAnyAnswerReachTheCallerOnce) {
    struct Case {
        const char* what;
        const char* uri;
        QDResultCode providerCode;  // what the factory's provider step answers
        QDResultCode createCode;    // what the provider's create step answers
        std::string heard;
        size_t made;
    };
    const Case cases[] = {
        {"an address that does not parse", "https://", 0, 0, "failure 2017 Missing hostname", 0},
        {"a host whose bracket is not closed", "https://[::1:8443/ok", 0, 0,
         "failure 2017 Failed to parse absolute URI", 0},
        {"empty user information", "https://@server.test:8443/ok", 0, 0,
         "failure 2017 Failed to parse absolute URI", 0},
        {"an unknown protocol", "ftp://server.test/a", 0, 0, "failure 2017 Unknown protocol", 0},
        {"http has no provider", "http://server.test/a", 0, 0, "failure 2008 Unsupported URI scheme \"http\"",
         0},
        {"no provider for the servers", "https://server.test/a", QDError::eNotReady, 0,
         "failure 2031 No provider", 0},
        {"the provider refuses the request", "https://server.test/a", 0, QDError::eBadParameter,
         "failure 2005 Refused", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientRequestRig rig;
        // 0 leaves a step working; any other code makes the scripted factory answer that step with
        // it.
        if (c.providerCode != 0) {
            rig.factory->failProviders(c.providerCode);
        }
        if (c.createCode != 0) {
            rig.factory->failCreation(c.createCode);
        }
        http::IHttpExchangePtr handle;
        ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, c.uri), handle).getCode(),
                  QDError::eNoError);
        ASSERT_THAT(rig.caller->waitFor(1), ElementsAre(c.heard));
        EXPECT_EQ(rig.factory->count(), c.made);
        // A second request on the same worker reports after the first has done all it will.
        http::IHttpExchangePtr next;
        ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, c.uri), next).getCode(), QDError::eNoError);
        // Exactly two lines: the first request reported once and nothing more after it.
        EXPECT_EQ(rig.caller->waitFor(2).size(), 2u);
    }
}

// Shows that start makes the inner request on the caller's thread but never reports there, and
// that a failure arrives later on another thread.
TEST_F(ClientRequestTest, AnAddressIsUsedAtOnceAndAFailureReportedLaterOnTheWorker) {
    struct Case {
        const char* what;
        const char* uri;
        QDResultCode createCode;  // what the provider's create step answers
        const char* heard;        // empty: the inner request runs, nothing is heard
    };
    const Case cases[] = {
        {"an address that parses", "https://server.test/a", 0, ""},
        {"an address that does not parse", "https://", 0, "failure 2017 Missing hostname"},
        {"a scheme without a provider", "http://server.test/a", 0,
         "failure 2008 Unsupported URI scheme \"http\""},
        {"a request the provider refuses", "https://server.test/a", QDError::eBadParameter,
         "failure 2005 Refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientRequestRig rig;
        if (c.createCode != 0) {
            rig.factory->failCreation(c.createCode);
        }
        http::IHttpExchangePtr handle;
        // With the scheduler held nothing reported through it can arrive meanwhile: whatever the
        // caller has heard when the call returns was said on its own thread.
        rig.whileSchedulerHeld([&] {
            ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, c.uri), handle).getCode(),
                      QDError::eNoError);
            EXPECT_TRUE(rig.caller->heard().empty());
            if (std::string(c.heard).empty()) {
                EXPECT_EQ(rig.factory->count(), 1u);
                EXPECT_EQ(rig.factory->waitFor(1).request.uri, QDString("/a"));
            }
        });
        if (std::string(c.heard).empty()) {
            continue;
        }
        EXPECT_THAT(rig.caller->waitFor(1), ElementsAre(c.heard));
        // The failure line came from a thread other than the test's own.
        EXPECT_NE(rig.caller->threads().front(), std::this_thread::get_id());
    }
}

TEST_F(ClientRequestTest, InnerFailuresAndAnswersPassToTheCallerUnchanged) {
    ClientRequestRig rig;
    http::IHttpExchangePtr first;
    ASSERT_EQ(
        rig.exchange(ClientRequestRig::requestOf(kPost, "https://SERVER.test:443/a?x=1#f"), first).getCode(),
        QDError::eNoError);
    const Made made = rig.factory->waitFor(1);
    // Scheme and host lower-cased and the default port dropped, while the query and fragment stay
    // in the uri.
    EXPECT_EQ(sent(made), "POST server.test/a?x=1#f");
    EXPECT_EQ(made.timeoutMs, ClientRequestRig::kTimeoutMs);
    EXPECT_TRUE(made.useCookies);
    EXPECT_THAT(made.servers.names, ElementsAre(QDString("server.test")));
    EXPECT_THAT(made.servers.ports, ElementsAre(443));
    // 404 is no redirect status, so its Location is ignored and the answer passes to the caller
    // with its body.
    EXPECT_EQ(answer(made, 404, {{"Location", "https://server.test/b"}}, "gone").getCode(),
              QDError::eNoError);

    http::IHttpExchangePtr second;
    ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, "https://server.test/c"), second).getCode(),
              QDError::eNoError);
    EXPECT_EQ(
        rig.factory->waitFor(2).exchange->handleFailure(QDResult(QDError::eTimeout, "Timed out")).getCode(),
        QDError::eNoError);
    // Both outcomes reach the caller unchanged: the answer with its body, the inner failure with
    // its code and text.
    EXPECT_THAT(rig.caller->waitFor(2), ElementsAre("answer 404 gone", "failure 2024 Timed out"));
}

TEST_F(ClientRequestTest, CancelSilencesARequestUntilItsInnerRequestReports) {
    ClientRequestRig rig;
    // Cancelled before its outcome came back (an address parses at once, so one without a provider
    // factory, whose failure is reported later): never a word, no inner request.
    http::IHttpExchangePtr early;
    rig.whileSchedulerHeld([&] {
        ASSERT_EQ(
            rig.exchange(ClientRequestRig::requestOf(kGet, "http://server.test/early"), early).getCode(),
            QDError::eNoError);
        // Cancelled while the scheduler still holds the failure report; the single line the caller
        // hears later shows this failure was never delivered.
        EXPECT_EQ(early->cancel().getCode(), QDError::eNoError);
    });

    // Cancelled while its inner request runs: the inner one is cancelled, and what it had handed over
    // still arrives; a redirect among it is not followed any more.
    http::IHttpExchangePtr running;
    ASSERT_EQ(
        rig.exchange(ClientRequestRig::requestOf(kGet, "https://server.test/running"), running).getCode(),
        QDError::eNoError);
    const Made made = rig.factory->waitFor(1);
    EXPECT_EQ(made.request.uri, QDString("/running"));
    EXPECT_EQ(running->cancel().getCode(), QDError::eNoError);
    // The second cancel finds no inner request left, so the inner handle is cancelled only once.
    EXPECT_EQ(running->cancel().getCode(), QDError::eNoError);
    EXPECT_EQ(made.handle->cancels(), 1);
    // The redirect arrives after cancel: handleRedirect sees _isCancelled and returns false with
    // success, so the 302 itself reaches the caller and no inner request follows.
    ClientRequestRig::delivered(answer(made, 302, {{"Location", "https://server.test/elsewhere"}}));

    EXPECT_THAT(rig.caller->waitFor(1), ElementsAre("answer 302 "));
    EXPECT_EQ(rig.factory->count(), 1u);
}

TEST_F(ClientRequestTest, ADroppedHandleIsNeverHeardFrom) {
    ClientRequestRig rig;
    http::IHttpExchangePtr handle;
    ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, "https://server.test/a"), handle).getCode(),
              QDError::eNoError);
    const Made made = rig.factory->waitFor(1);
    // The worker holds the request while it makes the inner one; a later request's inner one comes
    // only after that call has returned.
    http::IHttpExchangePtr later;
    ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(kGet, "https://server.test/later"), later).getCode(),
              QDError::eNoError);
    EXPECT_EQ(rig.factory->waitFor(2).request.uri, QDString("/later"));
    // The weak pointer expiring shows the handle was the last owner, and that the worker's hold
    // had already ended.
    const std::weak_ptr<http::IHttpExchange> request = handle;
    handle.reset();
    EXPECT_TRUE(request.expired());

    // The shim can no longer lock the request, so both the answer and the failure get eBadState
    // and the caller hears nothing.
    const QDResult late = answer(made, 200, {});
    EXPECT_EQ(late.getCode(), QDError::eBadState);
    EXPECT_TRUE(late.isTextEmpty());
    EXPECT_EQ(made.exchange->handleFailure(QDResult(QDError::eTimeout)).getCode(), QDError::eBadState);
    EXPECT_TRUE(rig.caller->heard().empty());
}

// After shutdown each of the three request kinds is refused at creation with eBadState, before
// anything is parsed or reported.
TEST_F(ClientRequestTest, ARequestOnAShutDownSessionIsRefusedAtOnce) {
    ClientRequestRig rig;
    ASSERT_EQ(rig.client->shutdown().getCode(), QDError::eNoError);
    // One object fills all three handle types, so the checks below show that a refused creation
    // leaves each output handle as it was.
    const auto previous = std::make_shared<ScriptedIoProviderFactory::Inner>();
    http::IHttpExchangePtr exchange = previous;
    http::IHttpFileDownloadPtr file = previous;
    http::IHttpPushStreamDownloadPtr stream = previous;
    const http::HttpRequest request = ClientRequestRig::requestOf(kGet, "https://server.test/a");

    const QDResult results[] = {
        rig.client->createExchangeRequest(request, nullptr, 1000, false, true, nullptr, rig.caller, exchange),
        rig.client->createFileDownloadRequest(request, nullptr, 1000, false, true, QDString("/tmp/x"),
                                              nullptr, rig.caller, file),
        rig.client->createPushStreamDownloadRequest(request, nullptr, 1000, false, true, nullptr, rig.caller,
                                                    stream),
    };
    for (const QDResult& result : results) {
        EXPECT_EQ(result.getCode(), QDError::eBadState);
        EXPECT_THAT(result.getText(), HasSubstr("Parameter check \"!_isShutdown\" failed"));
        EXPECT_THAT(result.getText(), HasSubstr("Error returned"));
    }
    EXPECT_EQ(exchange, previous);
    EXPECT_EQ(file, previous);
    EXPECT_EQ(stream, previous);
    EXPECT_TRUE(rig.caller->heard().empty());
}

}  // namespace
}  // namespace comm::httpclient
