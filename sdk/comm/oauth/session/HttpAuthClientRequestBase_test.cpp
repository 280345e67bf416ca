/*
 * Checks HttpAuthClientSession for all three request kinds (exchange, file download, push stream)
 * over a fake inner session and a scripted authorizer. The fixture starts a request and keeps its
 * handle and a cancel function. deliver plays an Answer into the listener recorded for an inner
 * send the way that kind's transport would, and unchanged gives the log lines expected when an
 * answer passes through untouched. The tests then compare the caller's log, the number of sends,
 * the Authorization headers on each send, the authorizer's token requests and its live agents.
 */
#include "comm/oauth/session/HttpAuthClientRequestBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "comm/oauth/session/HttpAuthClientSession.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/RecordingAuthListener.h"
#include "comm/oauth/testing/ScriptedAuthorizer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::RecordingAuthListener;
using testing::ScriptedAuthorizer;

constexpr char kUri[] = "https://api.test/me";
constexpr char kClientJson[] = "application/json";
constexpr int kTransportFailure = 0;
// Method values stored in HttpRequest::method; the tests check only that the value passes through
// to the inner request unchanged.
constexpr int32_t kGet = 0;
constexpr int32_t kPost = 1;
constexpr int32_t kPut = 2;  // an Answer's status that stands for a failed exchange

// What the inner request hands over: a response, or (status kTransportFailure) a failure.
struct Answer {
    int status;
    std::string contentType;  // none when empty
    std::string challenge;    // the WWW-Authenticate value; none when empty
    std::string body;
};

// kOk is the accepted answer with body "ok"; kRejected is a 401 whose Bearer challenge reports
// invalid_token, which the session answers by renewing the token and sending again.
const Answer kOk{200, "text/plain", "", "ok"};
const Answer kRejected{401, "", R"(Bearer error="invalid_token")", ""};

// Each kind maps to one factory of the session; kClientKinds lets a test loop over all three.
enum class ClientRequestKind { eExchange, eFile, ePush };
const ClientRequestKind kClientKinds[] = {ClientRequestKind::eExchange, ClientRequestKind::eFile,
                                          ClientRequestKind::ePush};

// These names are also what the fake inner session records as a send's kind, which the options
// test compares directly.
const char* nameOf(ClientRequestKind kind) {
    return kind == ClientRequestKind::eExchange ? "exchange"
           : kind == ClientRequestKind::eFile   ? "file"
                                                : "push";
}

// One authorised session over a fake inner session and a scripted authorizer, with one caller.
class AuthorisedRequestTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }

    // A new session over a new inner session and authorizer, and a new caller.
    void reset() {
        // Dropping the previous handle first releases the old request before the objects it ran
        // over are replaced.
        handle_.reset();
        inner_ = std::make_shared<FakeHttpClientSession>();
        authorizer_ = std::make_shared<ScriptedAuthorizer>();
        listener_ = std::make_shared<RecordingAuthListener>();
        session_ = std::make_shared<HttpAuthClientSession>(inner_, false, authorizer_);
    }

    // The Accept header lets the tests check that the caller's headers survive next to the added
    // Authorization.
    HttpRequest request(int32_t method = kGet) const {
        HttpRequest value;
        value.method = method;
        value.uri = kUri;
        value.headers.push_back({"Accept", "*/*"});
        return value;
    }

    // Starts a request of kind and keeps its handle (as a cancel function and an owner).
    QDResult start(ClientRequestKind kind, const IHttpBodyUploadPtr& body = nullptr, int32_t method = kGet) {
        QDResult started;
        switch (kind) {
            case ClientRequestKind::eExchange: {
                IHttpExchangePtr handle;
                started = session_->createExchangeRequest(request(method), body, 5000, true, true, nullptr,
                                                          listener_, handle);
                handle_ = handle;
                // cancel_ holds its own copy of the handle, so fully dropping the caller's handle
                // means clearing both handle_ and cancel_, as the drop cases do.
                cancel_ = [handle] { return handle->cancel(); };
                break;
            }
            case ClientRequestKind::eFile: {
                IHttpFileDownloadPtr handle;
                // The download path is passed through and checked against the inner request's path
                // in the options test.
                started = session_->createFileDownloadRequest(request(method), body, 5000, true, true,
                                                              "/tmp/out", nullptr, listener_, handle);
                handle_ = handle;
                cancel_ = [handle] { return handle->cancel(); };
                break;
            }
            case ClientRequestKind::ePush: {
                IHttpPushStreamDownloadPtr handle;
                started = session_->createPushStreamDownloadRequest(request(method), body, 5000, true, true,
                                                                    nullptr, listener_, handle);
                handle_ = handle;
                cancel_ = [handle] { return handle->cancel(); };
                break;
            }
        }
        return started;
    }

    // Hands answer to the listener of the inner request record as its kind would.
    static void deliver(const FakeHttpClientSession::Record& record, const Answer& answer) {
        // A transport failure goes to every listener set on the record; a response goes to only
        // one of them, through the else-if chain below.
        if (answer.status == kTransportFailure) {
            const QDResult failure(QDDeviceError::eConnectionTimeout, "Connection timed out");
            if (record.listener)
                static_cast<void>(record.listener->handleFailure(failure));
            if (record.fileListener)
                static_cast<void>(record.fileListener->handleFailure(failure));
            if (record.pushListener)
                static_cast<void>(record.pushListener->handleFailure(failure));
            return;
        }
        HttpResponse response;
        response.statusCode = answer.status;
        if (!answer.contentType.empty()) {
            response.headers.push_back({"Content-Type", answer.contentType.c_str()});
        }
        if (!answer.challenge.empty()) {
            response.headers.push_back({"WWW-Authenticate", answer.challenge.c_str()});
        }
        const QDMemBlock body(answer.body.data(), answer.body.size());
        // Only status 200 counts as accepted. The exchange listener gets every status through
        // onExchangeSuccess; a file download gets onDownloadSuccess with no body; a push stream
        // gets headers, one chunk and done; any other status goes to onDownloadRefused with the
        // body.
        const bool accepted = answer.status == 200;
        if (record.listener) {
            static_cast<void>(record.listener->onExchangeSuccess(response, body));
        } else if (record.fileListener) {
            static_cast<void>(accepted ? record.fileListener->onDownloadSuccess(response)
                                       : record.fileListener->onDownloadRefused(response, body));
        } else if (accepted) {
            static_cast<void>(record.pushListener->onResponseHeaders(response));
            static_cast<void>(record.pushListener->onBodyChunk(body));
            static_cast<void>(record.pushListener->onDownloadSuccess());
        } else {
            static_cast<void>(record.pushListener->onDownloadRefused(response, body));
        }
    }

    // What the caller hears when answer reaches it unchanged.
    static std::vector<std::string> unchanged(ClientRequestKind kind, const Answer& answer) {
        // Example: a file download with 500 "oops" gives "answer 500 oops"; a file with 200 gives
        // "answer 200", since onDownloadSuccess carries no body; a push stream with 200 gives
        // headers, chunk, done.
        const std::string status = std::to_string(answer.status);
        if (answer.status != 200 || kind == ClientRequestKind::eExchange) {
            return {"answer " + status + " " + answer.body};
        }
        if (kind == ClientRequestKind::eFile) {
            return {"answer " + status};
        }
        return {"headers " + status, "chunk", "done"};
    }

    // The Authorization values of each request sent.
    std::vector<std::vector<std::string>> authorizations() const {
        // One entry per send in order; each entry lists every Authorization header, so a missing
        // or duplicated header shows up.
        std::vector<std::vector<std::string>> sent;
        for (const FakeHttpClientSession::Record& record : inner_->records()) {
            std::vector<std::string> values;
            for (const auto& header : record.request.headers) {
                if (std::string(header.name.c_str()) == "Authorization") {
                    values.push_back(header.value.c_str());
                }
            }
            sent.push_back(values);
        }
        return sent;
    }

    std::shared_ptr<FakeHttpClientSession> inner_;
    std::shared_ptr<ScriptedAuthorizer> authorizer_;
    std::shared_ptr<RecordingAuthListener> listener_;
    std::shared_ptr<HttpAuthClientSession> session_;
    std::shared_ptr<void> handle_;  // the caller's handle, whatever its kind
    std::function<QDResult()> cancel_;
};

// Each row's answers are delivered in turn, one to each request sent, until the caller hears an
// outcome; every kind must come to the same verdict.
TEST_F(AuthorisedRequestTest, EveryKindJudgesEachAnswerBeforeTheCallerHearsIt) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        const char* failure;  // the failure line the caller hears; nullptr: the last answer, unchanged
    };
    // Each kRejected earns a new token and a resend, and a third rejection fails with "too many
    // times". Bad request and forbidden answers become failures only with a JSON content type (a
    // charset parameter is allowed) and a body that is an object with error; the text body and the
    // array body pass through unchanged. A 401 without a challenge passes through, while
    // Basic-only or a different bearer error fails with 4005.
    const Case cases[] = {
        {"accepted", {kOk}, nullptr},
        {"server error", {{500, "text/plain", "", "oops"}}, nullptr},
        {"malformed request",
         {{400, kClientJson, "", R"({"error":"invalid_request","error_description":"no id"})"}},
         "failure 2020 Malformed authorization request: \"no id\""},
        {"other bad request",
         {{400, "application/json;charset=utf-8", "", R"({"error":"unsupported"})"}},
         "failure 2025 Authorization error: \"unsupported\""},
        {"bad request as text", {{400, "text/plain", "", R"({"error":"invalid_request"})"}}, nullptr},
        {"insufficient scope",
         {{403, kClientJson, "", R"({"error":"insufficient_scope","scope":"write"})"}},
         "failure 2006 Insufficient authorization scope, need scope=\"write\""},
        {"forbidden without an error object", {{403, kClientJson, "", R"(["insufficient_scope"])"}}, nullptr},
        {"one rejection", {kRejected, kOk}, nullptr},
        {"two rejections", {kRejected, kRejected, kOk}, nullptr},
        {"three rejections",
         {kRejected, kRejected, kRejected},
         "failure 2006 Access token failed too many times"},
        {"401 without a challenge", {{401, "text/plain", "", "who are you"}}, nullptr},
        {"401 with Basic only",
         {{401, "", R"(Basic realm="api")", ""}},
         "failure 4005 Bearer authorization scheme not supported by the resource server"},
        {"401 with another bearer error",
         {{401, "", R"(Bearer error="invalid_request")", ""}},
         "failure 4005 Authorization error: \"invalid_request\""},
        {"transport failure", {{kTransportFailure, "", "", ""}}, "failure 12004 Connection timed out"},
    };
    for (const ClientRequestKind kind : kClientKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
            // Every kind and case pair starts on a new session, so no token or send count carries
            // over from the last case.
            reset();
            ASSERT_EQ(start(kind).getCode(), QDError::eNoError);

            for (const Answer& answer : c.answers) {
                // Before each answer the caller must have heard nothing: while answers are being
                // judged and resent, nothing is reported.
                ASSERT_EQ(listener_->outcomes(), 0u);
                ASSERT_FALSE(inner_->records().empty());
                // Each answer goes to the newest send, the one made with the newest token.
                deliver(inner_->last(), answer);
            }
            const std::vector<std::string> expected = c.failure != nullptr
                                                          ? std::vector<std::string>{c.failure}
                                                          : unchanged(kind, c.answers.back());
            EXPECT_THAT(listener_->log.lines(), ElementsAreArray(expected));
            EXPECT_EQ(listener_->outcomes(), 1u);
            // Only the accepted answer's pieces reach a push stream's caller.
            EXPECT_EQ(listener_->body(),
                      kind == ClientRequestKind::ePush && expected.back() == "done" ? "ok" : "");
            // One send per answer, each with exactly one Authorization: the newest token's.
            std::vector<std::vector<std::string>> tokens;
            // The expected values assume the authorizer hands out t1, t2, … in turn; for example,
            // two rejections mean three sends carrying Bearer t1, t2 and t3.
            for (size_t i = 0; i < c.answers.size(); ++i) {
                tokens.push_back({"Bearer t" + std::to_string(i + 1)});
            }
            EXPECT_EQ(authorizations(), tokens);
            // One token request per send.
            EXPECT_EQ(authorizer_->requests(), static_cast<int>(c.answers.size()));
            // The finished request no longer holds a token.
            EXPECT_EQ(authorizer_->agentsAlive(), 0u);
        }
    }
}

TEST_F(AuthorisedRequestTest, TheInnerRequestCarriesTheCallersRequestAndOptions) {
    // The upload is compared by pointer, so the inner request must receive this very object.
    const IHttpBodyUploadPtr body = std::make_shared<FakeHttpClientSession::MemoryUpload>(QDMemBlock("x", 1));
    for (const ClientRequestKind kind : kClientKinds) {
        SCOPED_TRACE(nameOf(kind));
        reset();
        // PUT is used so that a method other than the default is seen to pass through.
        ASSERT_EQ(start(kind, body, kPut).getCode(), QDError::eNoError);
        const FakeHttpClientSession::Record sent = inner_->last();
        EXPECT_EQ(sent.kind, nameOf(kind));
        EXPECT_EQ(sent.request.method, kPut);
        EXPECT_STREQ(sent.request.uri.c_str(), kUri);
        EXPECT_EQ(sent.upload, body);
        // 5000 and both true flags are exactly what start passes to every factory.
        EXPECT_EQ(sent.timeoutMs, 5000u);
        EXPECT_TRUE(sent.useCookies);
        EXPECT_TRUE(sent.followRedirects);
        EXPECT_EQ(sent.path, kind == ClientRequestKind::eFile ? "/tmp/out" : "");
        std::vector<std::string> headers;
        for (const auto& header : sent.request.headers) {
            headers.push_back(std::string(header.name.c_str()) + ": " + header.value.c_str());
        }
        // The caller's header comes first and the single Authorization is added after it.
        EXPECT_THAT(headers, ElementsAre("Accept: */*", "Authorization: Bearer t1"));
    }
}

// A token at hand sends the request inside the factory; one that has to be fetched sends it when it
// arrives. Either way the caller hears only what the inner request reports, later.
TEST_F(AuthorisedRequestTest, TheRequestIsSentWhenItsTokenArrives) {
    // The token is at hand, so the factory sends at once, but that send is not an outcome for the
    // caller.
    ASSERT_EQ(start(ClientRequestKind::eExchange).getCode(), QDError::eNoError);
    EXPECT_EQ(inner_->count(), 1u);
    EXPECT_EQ(listener_->outcomes(), 0u);

    reset();
    // With the token held, nothing is sent until deliver releases it.
    authorizer_->holdTokens();
    ASSERT_EQ(start(ClientRequestKind::eExchange).getCode(), QDError::eNoError);
    EXPECT_EQ(inner_->count(), 0u);
    authorizer_->deliver();
    ASSERT_EQ(inner_->count(), 1u);
    EXPECT_EQ(listener_->outcomes(), 0u);
    deliver(inner_->last(), kOk);
    EXPECT_THAT(listener_->log.lines(), ElementsAre("answer 200 ok"));
}

TEST_F(AuthorisedRequestTest, AFirstTokenRefusedAtOnceFailsTheFactoryAndLeavesTheHandle) {
    // Refusing the first token request makes the factory itself fail with eNoAccess, and its text
    // carries the location where the error was returned.
    authorizer_->refuseNext(1);
    const auto sentinel = std::make_shared<FakeHttpClientSession::Exchange>();
    // A preset sentinel in the out parameter shows that a failing factory leaves the caller's
    // handle untouched.
    IHttpExchangePtr exchange = sentinel;
    const QDResult refused =
        session_->createExchangeRequest(request(), nullptr, 5000, true, true, nullptr, listener_, exchange);
    EXPECT_EQ(refused.getCode(), QDError::eNoAccess);
    EXPECT_THAT(refused.getText(), ::testing::StartsWith("Token request refused\n\tError returned at "));
    EXPECT_EQ(exchange, sentinel);
    // Nothing is sent and the listener hears nothing, since the failure was reported only through
    // the factory's result.
    EXPECT_EQ(inner_->count(), 0u);
    EXPECT_EQ(listener_->outcomes(), 0u);
}

// The failures that reach the caller's failure operation rather than the factory.
TEST_F(AuthorisedRequestTest, FailuresAfterTheStartReachTheCallersFailureOperation) {
    struct Case {
        const char* name;
        std::function<void()> script;  // runs after the start
        const char* line;
        const char* textPart;  // a line of the whole failure text
        size_t sends;
    };
    // "no token" fails the held token request later; "inner session refuses" makes the fake's
    // factory fail when the token arrives; the renewal cases reject the first send and then refuse
    // or fail only the second token request, which is why refuseNext comes after the first
    // deliver.
    const Case cases[] = {
        {"no token", [this] { authorizer_->fail(QDResult(2025, "Refresh refused")); },
         "failure 2025 Refresh refused", "Refresh refused", 0},
        {"inner session refuses", [this] { authorizer_->deliver(); }, "failure 2035 Error returned",
         "Error returned", 0},
        {"renewal refused at once",
         [this] {
             authorizer_->deliver();
             authorizer_->refuseNext(1);
             deliver(inner_->last(), kRejected);
         },
         "failure 2006 Token request refused", "Failed to retry authorization, error (2006)", 1},
        {"renewal fails later",
         [this] {
             authorizer_->deliver();
             deliver(inner_->last(), kRejected);
             authorizer_->fail(QDResult(2025, "Refresh refused"));
         },
         "failure 2025 Refresh refused", "Refresh refused", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        authorizer_->holdTokens();
        // This case needs the inner failure set before the start, so it is picked out by name.
        if (std::string(c.name) == "inner session refuses") {
            inner_->exchangeFailure = QDError::eBadState;
        }
        ASSERT_EQ(start(ClientRequestKind::eExchange).getCode(), QDError::eNoError);
        c.script();
        EXPECT_THAT(listener_->log.lines(), ElementsAre(c.line));
        EXPECT_THAT(listener_->failure().getText(), ::testing::HasSubstr(c.textPart));
        // Zero sends for the refused inner request means the fake does not record a send its
        // factory refused.
        EXPECT_EQ(inner_->count(), c.sends);
    }
}

// A resend starts the body again: the caller's stream from its first byte, the empty body as it is;
// a body that cannot start again fails the request.
TEST_F(AuthorisedRequestTest, AResendStartsTheBodyAgain) {
    // A reader with no content whose rewind returns the given code; the Upload either fails to
    // create a reader with readerCode or hands out such a Reader.
    class Reader : public ScriptedHttpBodyReader {
    public:
        explicit Reader(QDResultCode rewindCode)
            : ScriptedHttpBodyReader(QDError::eNoError, 0, {}), code(rewindCode) {}
        QDResult rewind() override { return QDResult(code, "Stream cannot seek"); }
        const QDResultCode code;
    };
    class Upload : public IHttpBodyUpload {
    public:
        Upload(QDResultCode readerCode, QDResultCode rewindCode)
            : readerCode(readerCode), rewindCode(rewindCode) {}
        QDResult createBodyReader(IHttpBodyReaderPtr& reader) override {
            if (readerCode != QDError::eNoError) {
                return QDResult(readerCode, "No reader");
            }
            reader = std::make_shared<Reader>(rewindCode);
            return QDError::eNoError;
        }
        const QDResultCode readerCode;
        const QDResultCode rewindCode;
    };

    // A memory body read to its end by the first send comes whole again for the second.
    const std::shared_ptr<HttpMessageUploader> memory = memoryUpload("payload");
    ASSERT_EQ(start(ClientRequestKind::eExchange, memory, kPost).getCode(), QDError::eNoError);
    IHttpBodyReaderPtr reader;
    // The test reads through its own reader to the end; after the rejection the same reader yields
    // the whole payload again, so the resend started it from the first byte.
    ASSERT_EQ(memory->createBodyReader(reader).getCode(), QDError::eNoError);
    EXPECT_EQ(readBack(*reader, 4096).bytes, "payload");
    deliver(inner_->last(), kRejected);
    ASSERT_EQ(inner_->count(), 2u);
    EXPECT_EQ(readBack(*reader, 4096).bytes, "payload");
    deliver(inner_->last(), kOk);
    EXPECT_THAT(listener_->log.lines(), ElementsAre("answer 200 ok"));

    // The empty body has no stream to start again, and needs none.
    reset();
    // The empty upload is resent without any rewind, giving two sends.
    ASSERT_EQ(start(ClientRequestKind::eExchange, emptyUpload()).getCode(), QDError::eNoError);
    deliver(inner_->last(), kRejected);
    EXPECT_EQ(inner_->count(), 2u);

    struct Case {
        const char* name;
        QDResultCode readerCode;
        QDResultCode rewindCode;
        const char* line;
        const char* textPart;
    };
    // The caller hears the reader's or the rewind's own code and text, wrapped in context that
    // includes "Error occurred at ".
    const Case cases[] = {
        {"no reader", QDError::eNoMemory, QDError::eNoError, "failure 2004 No reader", "Error occurred"},
        {"no rewind", QDError::eNoError, QDError::eNotImplemented, "failure 2018 Stream cannot seek",
         "Failed to rewind the body stream at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_EQ(
            start(ClientRequestKind::eExchange, std::make_shared<Upload>(c.readerCode, c.rewindCode), kPost)
                .getCode(),
            QDError::eNoError);
        deliver(inner_->last(), kRejected);
        EXPECT_THAT(listener_->log.lines(), ElementsAre(c.line));
        EXPECT_THAT(listener_->failure().getText(), ::testing::HasSubstr(c.textPart));
        EXPECT_THAT(listener_->failure().getText(), ::testing::HasSubstr("Error occurred at "));
        // One send and one token request show that the body's failure ends the request before a
        // new token is asked for or a resend is made.
        EXPECT_EQ(inner_->count(), 1u);
        EXPECT_EQ(authorizer_->requests(), 1);
    }
}

// After a cancel or with the handle dropped, whatever arrives later (a token, an answer, a
// renewal) ends silently, and nothing more is sent.
TEST_F(AuthorisedRequestTest, ACancelledOrDroppedRequestEndsSilently) {
    struct Case {
        const char* name;
        bool holdTokens;
        bool rejectFirst;  // the first send is rejected before the caller lets go
        bool drop;         // the caller drops the handle instead of cancelling
        size_t sends;
    };
    // Each row cancels or drops at one stage: before the first token, while the first send runs,
    // or while a renewal waits after a rejection.
    const Case cases[] = {
        {"cancel before the token", true, false, false, 0}, {"cancel in flight", false, false, false, 1},
        {"cancel while renewing", true, true, false, 1},    {"drop before the token", true, false, true, 0},
        {"drop in flight", false, false, true, 1},          {"drop while renewing", true, true, true, 1},
    };
    for (const ClientRequestKind kind : kClientKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
            reset();
            if (c.holdTokens) {
                authorizer_->holdTokens();
            }
            ASSERT_EQ(start(kind).getCode(), QDError::eNoError);
            if (c.rejectFirst) {
                // The first send goes out and is rejected, and its renewal then waits on the held
                // token.
                authorizer_->deliver();
                deliver(inner_->last(), kRejected);
            }
            if (c.drop) {
                handle_.reset();
                cancel_ = nullptr;
            } else {
                EXPECT_EQ(cancel_().getCode(), QDError::eNoError);
            }
            // running counts the requests still waiting on a token when it is released; zero means
            // the inner request was already running.
            const size_t running = c.holdTokens ? authorizer_->waiting() : 0;
            // Releasing any held token now must not lead a cancelled or dropped request to send.
            authorizer_->deliver();
            EXPECT_EQ(inner_->count(), c.sends);
            if (c.sends > 0 && running == 0) {
                // The inner request was running: a cancel withdrew it; the answer it may still hand
                // over goes nowhere.
                EXPECT_EQ(inner_->last().exchange->cancels.load(), c.drop ? 0 : 1);
                deliver(inner_->last(), kOk);
            }
            EXPECT_TRUE(listener_->log.lines().empty());
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
