// What the host's handlers and redirect callback hear of the session layer's listener calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "endpoint/http/HttpActiveRequestAdapter.h"
#include "endpoint/http/HttpRedirectCallbackAdapter.h"
#include "endpoint/http/HttpSimpleResponseHandlerAdapter.h"
#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"
#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/sdk/api/HostCalls.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::http {
namespace {

using testing::RecordingSimpleHandler;
using testing::RecordingStreamHandler;
using Lines = std::vector<std::string>;

// Has three headers, with X-Twice given twice, so the tests can check that duplicates and their
// order survive.
comm::http::HttpResponse responseOf(int32_t status, const char* reason) {
    comm::http::HttpResponse response;
    response.statusCode = status;
    response.statusText = reason;
    response.headers.push_back({QDString("Content-Type"), QDString("text/plain")});
    response.headers.push_back({QDString("X-Twice"), QDString("1")});
    response.headers.push_back({QDString("X-Twice"), QDString("2")});
    return response;
}

QDMemBlock blockOf(const std::string& bytes) {
    QDMemBlock block;
    EXPECT_EQ(block.assign(bytes.data(), bytes.size()).getCode(), 2000u);
    return block;
}

TEST(HttpSimpleResponseHandlerAdapter, HandsTheResponseOrTheFailureToTheHost) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    RecordingSimpleHandler handler;
    HttpSimpleResponseHandlerAdapter answered(&handler);
    // A 404 that arrives as a completed exchange reaches the host as a response, not as a failure.
    EXPECT_EQ(answered.onExchangeSuccess(responseOf(404, "Not Found"), blockOf("missing")).getCode(), 2000u);
    HttpSimpleResponseHandlerAdapter failed(&handler);
    const QDResult cause(QDError::eTimeout, "Request timed out", QD_LOCATION);
    // A failure wrapping a cause: the host hears the cause's code (2024) and text first, with the
    // wrapping message on a following tab-indented line.
    EXPECT_EQ(failed.handleFailure(QDResult(cause, "Error returned", QD_LOCATION)).getCode(), 2000u);

    const Lines lines = handler.log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "response 404 Not Found [missing]");
    // rfind with position 0 is a prefix check, so the changing line number after the file name
    // does not matter.
    EXPECT_EQ(lines[1].rfind("failure 2024 Request timed out at , httpresponseadapters_test.cpp:", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find("\n\tError returned at "), std::string::npos) << lines[1];

    // The host kept the response: it stays whole after the call, headers in the order received.
    ASSERT_NE(handler.kept.get(), nullptr);
    vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(handler.kept->getHeaders(headers.ref()), 2000u);
    vantor::types::RefPtr<vantor::types::ICollection<vantor::types::IString>> twice;
    ASSERT_EQ(headers->getAllNamedHeaders("X-Twice", twice.ref()), 2000u);
    // Both X-Twice values are still there, so duplicate names are not merged.
    EXPECT_EQ(twice->count(), 2u);
}

TEST(HttpStreamResponseHandlerAdapter, HandsEachStepToTheHost) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    // Each case is a sequence of listener calls and the lines the host must hear, checked as
    // prefixes.
    const struct {
        const char* name;
        void (*run)(HttpStreamResponseHandlerAdapter&);
        Lines heard;
    } cases[] = {
        {"streamed",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             static_cast<void>(adapter.onResponseHeaders(responseOf(200, "OK")));
             static_cast<void>(adapter.onBodyChunk(blockOf("first")));
             static_cast<void>(adapter.onBodyChunk(blockOf("second")));
             static_cast<void>(adapter.onDownloadSuccess());
         },
         {"headers 200 OK", "chunk first", "chunk second", "response 200 OK"}},
        {"refused",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             static_cast<void>(adapter.onDownloadRefused(responseOf(404, "Not Found"), blockOf("missing")));
         },
         {"no data 404 Not Found [missing]"}},
        {"failed midway",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             static_cast<void>(adapter.onResponseHeaders(responseOf(206, "Partial Content")));
             static_cast<void>(adapter.handleFailure(QDResult(QDError::eIncomplete, "cut", QD_LOCATION)));
         },
         {"headers 206 Partial Content", "failure 2013 cut at , httpresponseadapters_test.cpp:"}},
        {"a failure is the last the host hears; a chunk after it stops the download",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             static_cast<void>(adapter.onResponseHeaders(responseOf(200, "OK")));
             static_cast<void>(adapter.handleFailure(QDResult(QDError::eIncomplete, "cut", QD_LOCATION)));
             // After a failure the adapter refuses further chunks with eUserCanceled, and the
             // calls after it reach the host no more.
             EXPECT_EQ(adapter.onBodyChunk(blockOf("late")).getCode(), QDError::eUserCanceled);
             static_cast<void>(adapter.onDownloadSuccess());
             static_cast<void>(adapter.handleFailure(QDResult(QDError::eIncomplete, "again", QD_LOCATION)));
             static_cast<void>(adapter.onDownloadRefused(responseOf(404, "Not Found"), blockOf("late")));
         },
         {"headers 200 OK", "failure 2013 cut at , httpresponseadapters_test.cpp:"}},
        {"the library's stop is the last the host hears; a chunk after it stops the download",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             static_cast<void>(adapter.onResponseHeaders(responseOf(200, "OK")));
             // The first stop tells the host 2007 as a failure; the second stop, like the later
             // success, tells nothing.
             adapter.stop();
             EXPECT_EQ(adapter.onBodyChunk(blockOf("late")).getCode(), QDError::eUserCanceled);
             static_cast<void>(adapter.onDownloadSuccess());
             adapter.stop();
         },
         {"headers 200 OK", "failure 2007 Library stopped before the request ended at "}},
        {"a stop after the end tells nothing",
         [](HttpStreamResponseHandlerAdapter& adapter) {
             // The refusal already ended the request, so the stop that follows adds nothing.
             static_cast<void>(adapter.onDownloadRefused(responseOf(404, "Not Found"), blockOf("gone")));
             adapter.stop();
         },
         {"no data 404 Not Found [gone]"}},
    };
    // Each case gets a fresh handler and adapter, so nothing heard carries over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStreamHandler handler;
        HttpStreamResponseHandlerAdapter adapter(&handler);
        c.run(adapter);
        Lines heard = handler.log.lines();
        ASSERT_EQ(heard.size(), c.heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].rfind(c.heard[i], 0), 0u) << heard[i];
        }
    }
}

TEST(HttpRedirectCallbackAdapter, AsksTheHostWithTheStatusAndThePlainLocation) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    class Callback : public vantor::http::IHttpRedirectCallback {
    public:
        bool shouldFollowRedirect(uint16_t status, const char* location) override {
            asked.push_back(std::to_string(status) + " " + location);
            // Refusing 302 must give 2031; every other status is followed with 2000.
            return status != 302;
        }
        Lines asked;
    } callback;
    HttpRedirectCallbackAdapter adapter(&callback);
    QDString secret("https://localhost/secret");
    // A location marked secure reaches the host as "(secure)" instead of its text, as the expected
    // lines show.
    secret.setSecure(true);
    EXPECT_EQ(adapter.shouldFollowRedirect(301, QDString("https://localhost/a")).getCode(), 2000u);
    EXPECT_EQ(adapter.shouldFollowRedirect(302, secret).getCode(), 2031u);
    // 0x10000 + 307 is 65843, and cut to 16 bits it is 307, which is what the host hears.
    EXPECT_EQ(adapter.shouldFollowRedirect(0x10000 + 307, QDString("/b")).getCode(), 2000u);
    EXPECT_EQ(callback.asked, (Lines{"301 https://localhost/a", "302 (secure)", "307 /b"}));
}

// The handler hears one end only: the request's or the library's stop, whichever comes first; an abort
// keeps the stop from telling anything, while an outcome posted before it still arrives. An end turned
// away at the host's shut door is left to the stop, which is what shuts it.
TEST(HttpSimpleResponseHandlerAdapter, HearsTheFirstEndOnlyAndNoStopOnceAborted) {
    // kAbort calls withdraw, kShutDoor closes the host door by hand, and kLeftToTheStop checks
    // that refuse reports an end turned away.
    enum class Step { kAnswer, kFail, kStop, kAbort, kShutDoor, kLeftToTheStop };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Lines heard;
    } cases[] = {
        {"stop, then the answer",
         {Step::kStop, Step::kAnswer},
         {"failure 2007 Library stopped before the request ended at "}},
        {"the answer, then the stop", {Step::kAnswer, Step::kStop}, {"response 200 OK [ok]"}},
        {"a failure, then the stop", {Step::kFail, Step::kStop, Step::kAnswer}, {"failure 2024 late at "}},
        {"abort, then the stop", {Step::kAbort, Step::kStop}, {}},
        {"abort, then the stop, then an answer posted before",
         {Step::kAbort, Step::kStop, Step::kAnswer},
         {"response 200 OK [ok]"}},
        // The door is shut by hand here; a stop tells its 2007 before it shuts it, so one turned away there
        // must be left for the stop to tell, as refuse shows.
        {"the answer at the shut door, left to the stop",
         {Step::kShutDoor, Step::kAnswer, Step::kLeftToTheStop},
         {}},
        {"a failure at the shut door, left to the stop",
         {Step::kShutDoor, Step::kFail, Step::kLeftToTheStop},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outside a run: a stop of an earlier test closed the host's door.
        sdk::api::HostCalls::open();
        RecordingSimpleHandler handler;
        const auto adapter = std::make_shared<HttpSimpleResponseHandlerAdapter>(&handler);
        for (const Step step : c.steps) {
            switch (step) {
                case Step::kAnswer:
                    // Returns 2000 even when nothing reaches the host, as in the cases after a
                    // stop or at the shut door.
                    EXPECT_EQ(adapter->onExchangeSuccess(responseOf(200, "OK"), blockOf("ok")).getCode(),
                              2000u);
                    break;
                case Step::kFail:
                    EXPECT_EQ(
                        adapter->handleFailure(QDResult(QDError::eTimeout, "late", QD_LOCATION)).getCode(),
                        2000u);
                    break;
                case Step::kStop:
                    adapter->stop();
                    break;
                case Step::kAbort:
                    adapter->withdraw();
                    break;
                case Step::kShutDoor:
                    sdk::api::HostCalls::close();
                    break;
                case Step::kLeftToTheStop:
                    // True means an outcome was turned away at the shut door and is left for the
                    // stop to tell.
                    EXPECT_TRUE(adapter->refuse());
                    break;
            }
        }
        const Lines heard = handler.log.lines();
        ASSERT_EQ(heard.size(), c.heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].rfind(c.heard[i], 0), 0u) << heard[i];
        }
    }
}

// A handle aborts the request it holds; one released without an abort parks the request with its
// response adapter until the end, the request's or the stop's, and one released after an abort does not.
TEST(HttpActiveRequestAdapter, AbortCancelsTheRequestAndAReleaseParksItUntilTheEnd) {
    // cancel counts its calls and returns a failure, which the handle has to tolerate.
    class Exchange : public comm::http::IHttpExchange {
    public:
        QDResult cancel() override {
            ++cancels;
            return QDError::eBadState;
        }
        int cancels = 0;
    };
    RecordingSimpleHandler handler;
    const auto aborted = std::make_shared<Exchange>();
    {
        const auto adapter = std::make_shared<HttpSimpleResponseHandlerAdapter>(&handler);
        vantor::types::RefPtr<HttpActiveRequestExchangeAdapter> handle;
        handle.ref() = sdk::api::types::makeRetained<HttpActiveRequestExchangeAdapter>(adapter);
        // No exchange is set yet, so this abort cancels nothing; only the two aborts after
        // setHandle count, giving 2.
        handle->abort();
        handle->setHandle(aborted);
        handle->abort();
        handle->abort();
        EXPECT_EQ(aborted->cancels, 2);
        handle.reset();
        // Only the test still holds the exchange: a handle released after an abort parks nothing.
        EXPECT_EQ(aborted.use_count(), 1);
        // After an abort the stop tells the handler nothing, so the log stays empty.
        adapter->stop();
    }
    EXPECT_TRUE(handler.log.lines().empty());

    // The same release-without-abort path, ended once by the answer and once by the library's
    // stop.
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "the stop" : "the answer");
        const auto adapter = std::make_shared<HttpSimpleResponseHandlerAdapter>(&handler);
        std::weak_ptr<Exchange> parked;
        {
            const auto exchange = std::make_shared<Exchange>();
            parked = exchange;
            vantor::types::RefPtr<HttpActiveRequestExchangeAdapter> handle;
            handle.ref() = sdk::api::types::makeRetained<HttpActiveRequestExchangeAdapter>(adapter);
            handle->setHandle(exchange);
        }
        // The handle is gone, but the exchange lives on, parked with the response adapter.
        EXPECT_FALSE(parked.expired());
        if (byStop) {
            adapter->stop();
        } else {
            static_cast<void>(adapter->onExchangeSuccess(responseOf(200, "OK"), blockOf("ok")));
        }
        // Either end lets the parked exchange go.
        EXPECT_TRUE(parked.expired());
    }
}

}  // namespace
}  // namespace endpoint::http
