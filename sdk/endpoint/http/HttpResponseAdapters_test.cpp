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
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::http {
namespace {

using testing::RecordingSimpleHandler;
using testing::RecordingStreamHandler;
using Lines = std::vector<std::string>;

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
    RecordingSimpleHandler handler;
    HttpSimpleResponseHandlerAdapter adapter(&handler, std::make_shared<HttpOperationKeeper>());
    EXPECT_EQ(adapter.onExchangeSuccess(responseOf(404, "Not Found"), blockOf("missing")).getCode(), 2000u);
    const QDResult cause(QDError::eTimeout, "Request timed out", QD_LOCATION);
    EXPECT_EQ(adapter.handleFailure(QDResult(cause, "Error returned", QD_LOCATION)).getCode(), 2000u);

    const Lines lines = handler.log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "response 404 Not Found [missing]");
    EXPECT_EQ(lines[1].rfind("failure 2024 Request timed out at , httpresponseadapters_test.cpp:", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find("\n\tError returned at "), std::string::npos) << lines[1];

    // The host kept the response: it stays whole after the call, headers in the order received.
    ASSERT_NE(handler.kept.get(), nullptr);
    vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(handler.kept->getHeaders(headers.ref()), 2000u);
    vantor::types::RefPtr<vantor::types::ICollection<vantor::types::IString>> twice;
    ASSERT_EQ(headers->getAllNamedHeaders("X-Twice", twice.ref()), 2000u);
    EXPECT_EQ(twice->count(), 2u);
}

TEST(HttpStreamResponseHandlerAdapter, HandsEachStepToTheHost) {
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
             EXPECT_EQ(adapter.onBodyChunk(blockOf("late")).getCode(), QDError::eUserCanceled);
             static_cast<void>(adapter.onDownloadSuccess());
             static_cast<void>(adapter.handleFailure(QDResult(QDError::eIncomplete, "again", QD_LOCATION)));
             static_cast<void>(adapter.onDownloadRefused(responseOf(404, "Not Found"), blockOf("late")));
         },
         {"headers 200 OK", "failure 2013 cut at , httpresponseadapters_test.cpp:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStreamHandler handler;
        HttpStreamResponseHandlerAdapter adapter(&handler, std::make_shared<HttpOperationKeeper>());
        c.run(adapter);
        Lines heard = handler.log.lines();
        ASSERT_EQ(heard.size(), c.heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].rfind(c.heard[i], 0), 0u) << heard[i];
        }
    }
}

TEST(HttpRedirectCallbackAdapter, AsksTheHostWithTheStatusAndThePlainLocation) {
    class Callback : public vantor::http::IHttpRedirectCallback {
    public:
        bool shouldFollowRedirect(uint16_t status, const char* location) override {
            asked.push_back(std::to_string(status) + " " + location);
            return status != 302;
        }
        Lines asked;
    } callback;
    HttpRedirectCallbackAdapter adapter(&callback);
    QDString secret("https://localhost/secret");
    secret.setSecure(true);
    EXPECT_EQ(adapter.shouldFollowRedirect(301, QDString("https://localhost/a")).getCode(), 2000u);
    EXPECT_EQ(adapter.shouldFollowRedirect(302, secret).getCode(), 2031u);
    EXPECT_EQ(adapter.shouldFollowRedirect(0x10000 + 307, QDString("/b")).getCode(), 2000u);
    EXPECT_EQ(callback.asked, (Lines{"301 https://localhost/a", "302 (secure)", "307 /b"}));
}

TEST(HttpActiveRequestAdapter, AbortCancelsTheRequestItHolds) {
    class Exchange : public comm::http::IHttpExchange {
    public:
        QDResult cancel() override {
            ++cancels;
            return QDError::eBadState;
        }
        int cancels = 0;
    };
    const auto exchange = std::make_shared<Exchange>();
    vantor::types::RefPtr<HttpActiveRequestExchangeAdapter> handle;
    handle.ref() = sdk::api::types::makeRetained<HttpActiveRequestExchangeAdapter>(
        std::make_shared<HttpOperationKeeper>());
    handle->abort();
    handle->setHandle(exchange);
    handle->abort();
    handle->abort();
    EXPECT_EQ(exchange->cancels, 2);
}

}  // namespace
}  // namespace endpoint::http
