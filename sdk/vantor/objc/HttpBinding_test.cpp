// The HTTP classes of the object binding over the library's public objects, one table: each case runs
// binding calls and tells what a host would see as one line.
#include <gtest/gtest.h>
#include <vantor/objc/VTRHttp.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "endpoint/auth/HttpTokenAgentAdapter.h"
#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpSession.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "vantor/http/HttpContentStream.h"
#include "vantor/http/HttpRedirectCallback.h"
#include "vantor/http/HttpSimpleResponseHandler.h"
#include "vantor/http/HttpStreamResponseHandler.h"
#include "vantor/objc/VTRAuthHttpTokenAgentImpl.h"
#include "vantor/objc/VTRHttpActiveRequestImpl.h"
#include "vantor/objc/VTRHttpResponseImpl.h"
#include "vantor/objc/VTRHttpSessionImpl.h"
#include "vantor/objc/testing/ErrorLine.h"

namespace vantor::objc {
namespace {

using endpoint::sdk::api::types::makeRetained;
using testing::errorLine;
using vantor::types::RefPtr;

// Copies each character of text as one byte, so the blocks and stream chunks below can be written
// as plain strings.
std::vector<uint8_t> bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A stream delegate that answers count bytes of text once, then 0; its rewind fails with rewindError.
class ScriptedStream : public VTRHttpContentStream {
public:
    // A null rewindError, the default, makes rewind report no error, which the rewind case reads
    // back as 2000.
    ScriptedStream(std::string text, size_t count, std::shared_ptr<Error> rewindError = nullptr)
        : _text(std::move(text)), _count(count), _rewindError(std::move(rewindError)) {}
    // The stream gives no fixed size and a total of 0, so the request can only learn its length by
    // reading chunks until one answers 0.
    bool hasFixedSize() override { return false; }
    uint64_t totalSize() override { return 0; }
    // The size asked for is ignored, and the count returned is _count rather than the size of
    // data. A case can therefore claim more bytes than it was asked for, or answer 0 while data
    // still holds text: ScriptedStream("ignored", 0) fills data with "ignored" yet returns 0, so
    // "ignored" never reaches the body.
    size_t getDataChunk(size_t, std::optional<std::vector<uint8_t>>& data) override {
        if (_done) {
            return 0;
        }
        // Set before returning, so the second call and every later one answer 0.
        _done = true;
        data = bytes(_text);
        return _count;
    }
    // Writes _rewindError through error with no null check on the out-parameter; a null
    // _rewindError leaves *error empty.
    void rewind(std::shared_ptr<Error>* error) override { *error = _rewindError; }

private:
    const std::string _text;
    const size_t _count;
    const std::shared_ptr<Error> _rewindError;
    bool _done = false;
};

// Keeps only the latest callback as line, and line reads "nothing" until one arrives.
class RecordingSimpleHandler : public VTRHttpSimpleResponseHandler {
public:
    void onResponseReceived(const std::shared_ptr<VTRHttpResponse>& response,
                            const std::optional<std::vector<uint8_t>>& body) override {
        // The line is the status code followed by the body's size, so "response 200 3" means a 200
        // with 3 body bytes.
        line = "response " + std::to_string(response->code()) + " " + std::to_string(body->size());
    }
    // errorLine renders an error as its code and name, as in "2005 VTRRCodeInvalidParameter" in
    // the expected lines.
    void onFailure(const std::shared_ptr<Error>& error) override { line = "failure " + errorLine(error); }
    std::string line = "nothing";
};

// Every callback as one line, in order, joined by " / ".
class RecordingStreamHandler : public VTRHttpStreamResponseHandler {
public:
    void onResponseHeadersReceived(const std::shared_ptr<VTRHttpResponse>& response) override {
        heard("head " + std::to_string(response->code()));
    }
    void onResponseBodyDataChunkReceived(const std::optional<std::vector<uint8_t>>& data) override {
        heard("chunk " + std::to_string(data->size()));
    }
    void onResponseReceived(const std::shared_ptr<VTRHttpResponse>& response) override {
        heard("end " + std::to_string(response->code()));
    }
    void onNoDataResponseReceived(const std::shared_ptr<VTRHttpResponse>& response,
                                  const std::optional<std::vector<uint8_t>>& body) override {
        heard("whole " + std::to_string(response->code()) + " " + std::to_string(body->size()));
    }
    void onFailure(const std::shared_ptr<Error>& error) override { heard("failure " + errorLine(error)); }
    std::string lines;

private:
    // The first line goes in bare and each later one after " / ", so the order of callbacks can be
    // read from lines.
    void heard(const std::string& line) { lines += (lines.empty() ? "" : " / ") + line; }
};

// Records the status and location it was asked about and always answers yes; asked stays "not
// asked" if the binding never calls it.
class Redirects : public VTRHttpRedirectCallback {
public:
    bool shouldFollowRedirect(uint16_t status, const std::optional<std::string>& location) override {
        // A missing location is shown as "(none)".
        asked = std::to_string(status) + " " + location.value_or("(none)");
        return true;
    }
    std::string asked = "not asked";
};

class HttpBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime must answer 2000 before any binding call is made; TearDown terminates it, so
        // each test starts from a fresh runtime.
        ASSERT_EQ(endpoint::sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u);
    }
    void TearDown() override { endpoint::sdk::api::LibraryRuntime::terminate(); }

    // The whole body through a new binding reader, 3 bytes a call, then the error it ended with.
    static std::string bodyOf(VTRHttpRequest& request) {
        // One error object is reused for the reader and for every read, so the one returned is
        // whatever the last failing call stored.
        std::shared_ptr<Error> error;
        const std::shared_ptr<VTRHttpRequestBodyReader> reader = request.getBodyReader(&error);
        // A null reader means the request refused to give one, and its error becomes the whole
        // answer.
        if (reader == nullptr) {
            return "no reader: " + errorLine(error);
        }
        std::string body;
        for (;;) {
            // A fresh 3-byte buffer on each pass caps every read at 3 bytes.
            std::vector<uint8_t> buffer(3);
            const size_t read = reader->getBodyDataChunk(buffer, &error);
            // A read of 0 ends the loop. The text after " | " tells an ended body ("2014
            // VTRRCodeEnd") from a failed one ("2011 VTRRCodeTooMany").
            if (read == 0) {
                return body + " | " + errorLine(error);
            }
            // Only the first read bytes of the buffer are appended, so a short last read adds no
            // leftover bytes.
            body.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
        }
    }

    static std::shared_ptr<VTRAuthHttpTokenAgent> tokenAgent() {
        comm::http::auth::IHttpAuthTokenAgentPtr agent;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the token response yields access token at1 of type bearer.
        EXPECT_EQ(comm::http::auth::TokenAgentFactory()
                      .createTokenAgent(comm::http::auth::testing::jsonOf(
                                            R"({"access_token": "at1", "token_type": "bearer"})"),
                                        {}, agent)
                      .getCode(),
                  QDError::eNoError);
        RefPtr<vantor::auth::IHttpTokenAgent> adapter;
        // The agent is adapted to the public token-agent interface before the binding wraps it, so
        // these cases go through the same layers a host would.
        adapter.ref() = makeRetained<endpoint::auth::HttpTokenAgentAdapter>(agent);
        return std::make_shared<VTRAuthHttpTokenAgentImpl>(std::move(adapter));
    }

    static std::shared_ptr<VTRHttpResponse> response(const comm::http::HttpResponse& value) {
        RefPtr<vantor::http::IHttpResponse> made;
        // The response must be made with 2000; the QDResult filled by wrap below is never checked.
        EXPECT_EQ(endpoint::http::makeHttpResponse(value, made.ref()), 2000u);
        QDResult result;
        return VTRHttpResponseImpl::wrap(made.get(), result);
    }

    // Declared before peer_, so the sandbox is built first and destroyed last.
    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    const endpoint::sdk::api::LibraryRuntimeTestPeer peer_{
        std::make_shared<endpoint::sdk::api::testing::RecordingLibraryLayers>()};
};

TEST_F(HttpBindingTest, AnswersAsAHostOfTheBindingSeesIt) {
    // A marker that a successful call must leave in place.
    const auto untouched = std::make_shared<Error>("marker", 1);
    const struct {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    } cases[] = {
        {"the first value of a present header",
         [&] {
             // Headers made with a null error out-parameter, so nothing is stored if making them
             // fails.
             const std::shared_ptr<VTRHttpHeaders> headers = VTRHttp::httpHeaders(nullptr);
             // Starts as the marker; reading "marker" back shows that the two adds and the lookup
             // left the out-parameter untouched.
             std::shared_ptr<Error> error = untouched;
             headers->addHeader("X", "a", &error);
             headers->addHeader("X", "b", &error);
             // With X added as "a" and then "b", the first value is "a".
             const std::optional<std::string> first = headers->getFirstNamedHeader("X", &error);
             return first.value_or("(none)") + " " + error->domain();
         },
         "a marker"},
        {"a missing header name",
         [&] {
             std::shared_ptr<Error> error;
             // A missing name gives no value and 2005.
             const auto value = VTRHttp::httpHeaders(nullptr)->getFirstNamedHeader(std::nullopt, &error);
             return value.value_or("(none)") + " " + errorLine(error);
         },
         "(none) 2005 VTRRCodeInvalidParameter"},
        {"every header pair, in byte order of the names",
         [&] {
             const std::shared_ptr<VTRHttpHeaders> headers = VTRHttp::httpHeaders(nullptr);
             // Traced from the expected "B=2 a=3 b=4 ": "B" and "b" stay separate names, the
             // uppercase 'B' (0x42) sorts before 'a' (0x61), and the second "b" replaces its
             // earlier value 1 with 4.
             for (const auto& [name, value] : {std::pair{"b", "1"}, {"B", "2"}, {"a", "3"}, {"b", "4"}}) {
                 // A null out-parameter is allowed; storeError skips it.
                 headers->addHeader(name, value, nullptr);
             }
             std::string pairs;
             for (const auto& pair : headers->getAllHeaders(nullptr)) {
                 pairs += *pair->name() + "=" + *pair->value() + " ";
             }
             return pairs;
         },
         "B=2 a=3 b=4 "},
        {"empty and missing body data add nothing",
         [&] {
             const std::shared_ptr<VTRHttpRequest> request = VTRHttp::httpRequest(nullptr);
             std::shared_ptr<Error> empty;
             std::shared_ptr<Error> missing;
             // Empty bytes and missing bytes are both refused with false and 2005.
             const bool addedEmpty = request->addBodyBlock(std::vector<uint8_t>(), &empty);
             const bool addedMissing = request->addBodyBlock(std::nullopt, &missing);
             // Because neither block was added, the body reader ends at once: nothing before " |
             // ", then 2014.
             return std::to_string(addedEmpty) + " " + errorLine(empty) + " " + std::to_string(addedMissing) +
                    " " + errorLine(missing) + " [" + bodyOf(*request) + "]";
         },
         "0 2005 VTRRCodeInvalidParameter 0 2005 VTRRCodeInvalidParameter [ | 2014 VTRRCodeEnd]"},
        {"a stream answering 0 bytes ends the body",
         [&] {
             const std::shared_ptr<VTRHttpRequest> request = VTRHttp::httpRequest(nullptr);
             request->addBodyBlock(bytes("head"), nullptr);
             // The 0-byte stream ends only itself; the block after it is still read, giving
             // "headtail".
             request->addBodyStream(std::make_shared<ScriptedStream>("ignored", 0), nullptr);
             request->addBodyBlock(bytes("tail"), nullptr);
             return bodyOf(*request);
         },
         "headtail | 2014 VTRRCodeEnd"},
        {"a stream answering more than asked fails the body",
         [&] {
             const std::shared_ptr<VTRHttpRequest> request = VTRHttp::httpRequest(nullptr);
             // The request reads a stream in blocks of 4096 bytes.
             request->addBodyStream(std::make_shared<ScriptedStream>(std::string(4097, 'x'), 4097), nullptr);
             // 4097 bytes answered against the 4096 asked for fail the body with 2011 before any
             // byte is delivered.
             return bodyOf(*request);
         },
         " | 2011 VTRRCodeTooMany"},
        {"a missing stream",
         [&] {
             std::shared_ptr<Error> error;
             // A null stream is refused with false and 2005.
             const bool added = VTRHttp::httpRequest(nullptr)->addBodyStream(nullptr, &error);
             return std::to_string(added) + " " + errorLine(error);
         },
         "0 2005 VTRRCodeInvalidParameter"},
        {"an unknown method is stored as GET",
         [&] {
             const std::shared_ptr<VTRHttpRequest> request = VTRHttp::httpRequest(nullptr);
             // 4 lies inside 0 to 6 and is kept as 4. 9 and -1 fall outside, are stored as all
             // ones, and read back as 0, the GET value.
             request->setMethod(4);
             const int64_t head = request->method();
             request->setMethod(9);
             const int64_t nine = request->method();
             request->setMethod(-1);
             return std::to_string(head) + " " + std::to_string(nine) + " " +
                    std::to_string(request->method());
         },
         "4 0 0"},
        {"a send without handler or request",
         [&] {
             // The sends refuse before anything reaches a session layer, so this session needs none.
             RefPtr<vantor::http::IHttpSession> publicSession;
             // A session with a null layer and 0; it is enough because both sends below are
             // refused first.
             publicSession.ref() = makeRetained<endpoint::http::HttpSession>(nullptr, 0);
             const auto session = std::make_shared<VTRHttpSessionImpl>(std::move(publicSession));
             std::shared_ptr<Error> noHandler;
             std::shared_ptr<Error> noRequest;
             // A null handler with a valid request gives a null active request and 2005.
             const auto sent = session->sendSimpleRequest(VTRHttp::httpRequest(nullptr), 1000, nullptr,
                                                          nullptr, &noHandler);
             // A null request gives a null active request and 2005 as well.
             const auto streamed = session->sendStreamRequest(nullptr, 1000, nullptr, nullptr, &noRequest);
             return std::to_string(sent == nullptr) + " " + errorLine(noHandler) + " " +
                    std::to_string(streamed == nullptr) + " " + errorLine(noRequest);
         },
         "1 2005 VTRRCodeInvalidParameter 1 2005 VTRRCodeInvalidParameter"},
        {"a failure reaches the handler as its public code alone",
         [&] {
             const auto delegate = std::make_shared<RecordingSimpleHandler>();
             vantor::http::HttpSimpleResponseHandler handler(delegate);
             RefPtr<vantor::types::IResult> failure;
             // Code 3404 with the reason text "the path inside"; the expected line shows only the
             // code and its name, so the text does not reach the delegate.
             failure.ref() =
                 makeRetained<endpoint::sdk::api::types::ResultTranslator>(3404, "the path inside");
             handler.onFailure(failure.get());
             const std::string first = delegate->line;
             // A null failure result leaves the delegate's line reading the same as after the
             // first failure.
             handler.onFailure(nullptr);
             return first + " / " + delegate->line;
         },
         "failure 3404 VTRRCodeHttpNotFound / failure 3404 VTRRCodeHttpNotFound"},
        {"a head that cannot be made is the stream's last callback; a good head is followed as usual",
         [&] {
             RefPtr<vantor::http::IHttpResponse> made;
             EXPECT_EQ(
                 endpoint::http::makeHttpResponse(comm::http::auth::testing::answer(200, {}), made.ref()),
                 2000u);
             RefPtr<vantor::types::IResult> failure;
             failure.ref() = makeRetained<endpoint::sdk::api::types::ResultTranslator>(2014, "closed");
             const uint8_t chunk[3] = {'a', 'b', 'c'};
             std::string seen;
             // Two runs: the first with a missing head, the second with the made 200 response.
             for (vantor::http::IHttpResponse* head :
                  {static_cast<vantor::http::IHttpResponse*>(nullptr), made.get()}) {
                 const auto delegate = std::make_shared<RecordingStreamHandler>();
                 vantor::http::HttpStreamResponseHandler handler(delegate);
                 // A null head is answered with failure 2005, and the chunk, end, whole and later
                 // failure callbacks are then dropped, leaving a single line; the good head lets
                 // all five through in order.
                 handler.onResponseHeadersReceived(head);
                 handler.onResponseBodyDataChunkReceived(chunk, sizeof chunk);
                 handler.onResponseReceived(made.get());
                 handler.onNoDataResponseReceived(made.get(), chunk, sizeof chunk);
                 handler.onFailure(failure.get());
                 seen += "[" + delegate->lines + "] ";
             }
             return seen;
         },
         "[failure 2005 VTRRCodeInvalidParameter] [head 200 / chunk 3 / end 200 / whole 200 3 / failure 2014 "
         "VTRRCodeEnd] "},
        {"a redirect without location is not followed, nor asked about",
         [&] {
             const auto delegate = std::make_shared<Redirects>();
             vantor::http::HttpRedirectCallback callback(delegate);
             // A 302 without location answers false and never reaches the delegate, so asked shows
             // only the 307.
             const bool without = callback.shouldFollowRedirect(302, nullptr);
             // With a location, the delegate's answer, here true, is passed back.
             const bool with = callback.shouldFollowRedirect(307, "https://x.test/");
             return std::to_string(without) + " " + std::to_string(with) + " " + delegate->asked;
         },
         "0 1 307 https://x.test/"},
        {"a rewind error without a failure code counts as a failure",
         [&] {
             // The other domain is ignored: code 2012 comes back as 2012.
             vantor::http::HttpContentStream refused(
                 std::make_shared<ScriptedStream>("", 0, std::make_shared<Error>("other.domain", 2012)));
             // Code 2104 comes back as 2001.
             vantor::http::HttpContentStream unnamed(
                 std::make_shared<ScriptedStream>("", 0, std::make_shared<Error>("other.domain", 2104)));
             // No rewind error comes back as 2000.
             vantor::http::HttpContentStream fine(std::make_shared<ScriptedStream>("", 0));
             return std::to_string(refused.rewind()) + " " + std::to_string(unnamed.rewind()) + " " +
                    std::to_string(fine.rewind());
         },
         "2012 2001 2000"},
        {"the token agent on 200 and on a rejected token",
         [&] {
             const std::shared_ptr<VTRAuthHttpTokenAgent> agent = tokenAgent();
             std::shared_ptr<Error> error = untouched;
             // A 200 passes inspection with true.
             const bool ok =
                 agent->inspectResponse(response(comm::http::auth::testing::answer(200, {})), &error);
             // A 401 with invalid_token also answers true, and the error stays the marker, read
             // into kept below.
             const bool rejected = agent->inspectResponse(
                 response(comm::http::auth::testing::answer(401, {R"(Bearer error="invalid_token")"})),
                 &error);
             const std::string kept = error->domain();
             // A 401 with invalid_request answers false and stores 2305, replacing the marker.
             const bool refused = agent->inspectResponse(
                 response(comm::http::auth::testing::answer(401, {R"(Bearer error="invalid_request")"})),
                 &error);
             return std::to_string(ok) + " " + std::to_string(rejected) + " " + kept + " " +
                    std::to_string(refused) + " " + errorLine(error);
         },
         "1 1 marker 0 2305 VTRRCodeAuthError"},
        {"the token agent's header value, and a missing address",
         [&] {
             const std::shared_ptr<VTRAuthHttpTokenAgent> agent = tokenAgent();
             std::shared_ptr<Error> error;
             // The header value is the token type followed by the access token, "Bearer at1".
             const auto header = agent->generateAuthorizationHeader(0, "https://server.test/api", &error);
             // A missing address gives no header and 2005; the error is read only after both
             // calls.
             const auto missing = agent->generateAuthorizationHeader(0, std::nullopt, &error);
             const std::string reported = errorLine(error);
             return header.value_or("(none)") + " " + missing.value_or("(none)") + " " + reported;
         },
         "Bearer at1 (none) 2005 VTRRCodeInvalidParameter"},
    };
    for (const auto& c : cases) {
        // Names the failing case in any mismatch report, since all cases share one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// The delegates go with the binding's active request, so letting it go aborts the request, which its
// public handle alone would keep running towards them.
TEST(VTRHttpActiveRequest, LettingItGoAbortsTheRequest) {
    // Counts abort calls on the request that the active request is built over.
    class CountingRequest : public endpoint::sdk::api::types::RefCounted<vantor::http::IHttpActiveRequest> {
    public:
        void abort() override { ++aborts; }
        int aborts = 0;
    };
    RefPtr<CountingRequest> request;
    request.ref() = makeRetained<CountingRequest>();
    {
        RefPtr<vantor::http::IHttpActiveRequest> handle;
        // handle points at the same object as request, so the count stays readable after handle is
        // gone.
        handle.reset(request.get());
        // Made with null, a handler and an empty last argument; only its lifetime matters to this
        // test.
        const VTRHttpSimpleActiveRequestImpl active(std::move(handle), nullptr,
                                                    std::make_shared<vantor::http::HttpSimpleResponseHandler>(
                                                        std::make_shared<RecordingSimpleHandler>()),
                                                    {});
        // While the active request is alive, no abort has been made.
        EXPECT_EQ(request->aborts, 0);
    }
    // Destroying the active request at the end of the scope aborts the request exactly once.
    EXPECT_EQ(request->aborts, 1);
}

}  // namespace
}  // namespace vantor::objc
