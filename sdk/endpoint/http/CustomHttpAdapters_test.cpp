// A host's own transport behind the public session and active request, and the public response a
// host builds for it.
#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <string>
#include <vector>

#include "endpoint/http/HttpApi.h"
#include "endpoint/http/IHttpSessionInternal.h"

namespace endpoint::http {
namespace {

using vantor::types::RefPtr;

// What the host's transport was asked, and the answer it gives.
class RecordingCustomSession : public vantor::http::custom::ICustomHttpSession {
public:
    // One record per call that reached the host. handler is kept as const void* so that simple and
    // stream handlers fit one field. activeRequest keeps the address of the out-reference, so a
    // test can check that the caller's own variable was passed on.
    struct Call {
        std::string operation;
        vantor::http::IHttpRequest* request;
        uint32_t timeoutMs;
        vantor::http::IHttpRedirectCallback* redirectCallback;
        const void* handler;
        vantor::http::IHttpActiveRequest** activeRequest;
    };

    // Records the call, then answers the preset code; it never writes activeRequest, which
    // therefore stays as the caller left it.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpSimpleResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override {
        calls.push_back({"simple", request, timeoutMs, redirectCallback, handler, &activeRequest});
        return answer;
    }
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpStreamResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override {
        calls.push_back({"stream", request, timeoutMs, redirectCallback, handler, &activeRequest});
        return answer;
    }

    std::vector<Call> calls;
    // Starts at 2000; tests change it between calls so that each result can be traced back to the
    // host.
    vantor::RCode answer = 2000;
};

// Counts every abort that reaches the host's handle, so tests can check that each one is passed
// on.
class CountingCustomRequest : public vantor::http::custom::ICustomHttpActiveRequest {
public:
    void abort() override { ++aborts; }
    int aborts = 0;
};

// Pointers the adapter only passes on, never follows.
template <class T>
T* marker(uintptr_t value) {
    // Made from distinct integers and only ever compared, never dereferenced, so the adapter
    // passing them through unchanged shows as pointer equality.
    return reinterpret_cast<T*>(value);
}

TEST(CustomHttpSessionAdapter, PassesEveryArgumentAndTheAnswerThrough) {
    RecordingCustomSession host;
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(HttpApi::createCustomHttpSessionAdapter(&host, session.ref()), 2000u);
    // The reference dynamic_cast throws if the session is not the internal type; the adapter has
    // no client session, so the result is null.
    EXPECT_EQ(dynamic_cast<IHttpSessionInternal&>(*session.get()).getClientSession(), nullptr);

    auto* const request = marker<vantor::http::IHttpRequest>(0x100);
    auto* const redirect = marker<vantor::http::IHttpRedirectCallback>(0x200);
    auto* const simple = marker<vantor::http::IHttpSimpleResponseHandler>(0x300);
    auto* const stream = marker<vantor::http::IHttpStreamResponseHandler>(0x400);
    vantor::http::IHttpActiveRequest* active = nullptr;
    // A different answer for each call proves that the result is the host's own code, not a fixed
    // success.
    host.answer = 2024;
    EXPECT_EQ(session->sendSimpleRequest(request, 1234, redirect, simple, active), 2024u);
    host.answer = 3404;
    // The largest uint32_t timeout and a null redirect callback must both arrive unchanged.
    EXPECT_EQ(session->sendStreamRequest(request, 0xFFFFFFFF, nullptr, stream, active), 3404u);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].operation, "simple");
    EXPECT_EQ(host.calls[0].request, request);
    EXPECT_EQ(host.calls[0].timeoutMs, 1234u);
    EXPECT_EQ(host.calls[0].redirectCallback, redirect);
    EXPECT_EQ(host.calls[0].handler, simple);
    EXPECT_EQ(host.calls[0].activeRequest, &active);
    EXPECT_EQ(host.calls[1].operation, "stream");
    EXPECT_EQ(host.calls[1].timeoutMs, 0xFFFFFFFFu);
    EXPECT_EQ(host.calls[1].redirectCallback, nullptr);
    EXPECT_EQ(host.calls[1].handler, stream);

    // Without request or handler the host hears nothing.
    EXPECT_EQ(session->sendSimpleRequest(request, 1, nullptr, nullptr, active), 2005u);
    // A null request is refused like a null handler: 2005, and calls still holds only the two
    // earlier records.
    EXPECT_EQ(session->sendStreamRequest(nullptr, 1, nullptr, stream, active), 2005u);
    EXPECT_EQ(host.calls.size(), 2u);
    // Releasing the session makes no call to the host.
    session.reset();
    EXPECT_EQ(host.calls.size(), 2u);

    RefPtr<vantor::http::IHttpSession> none;
    // A null host session gives 2005 and leaves the out-parameter empty.
    EXPECT_EQ(HttpApi::createCustomHttpSessionAdapter(nullptr, none.ref()), 2005u);
    EXPECT_EQ(none.get(), nullptr);
}

// Two aborts give a count of 2, so each abort is passed on and none is merged; leaving the block
// releases the adapter without another abort.
TEST(CustomHttpActiveRequestAdapter, AbortsTheHostsRequest) {
    CountingCustomRequest host;
    {
        RefPtr<vantor::http::IHttpActiveRequest> request;
        ASSERT_EQ(HttpApi::createCustomHttpRequestAdapter(&host, request.ref()), 2000u);
        request->abort();
        request->abort();
    }
    EXPECT_EQ(host.aborts, 2);
    RefPtr<vantor::http::IHttpActiveRequest> none;
    EXPECT_EQ(HttpApi::createCustomHttpRequestAdapter(nullptr, none.ref()), 2005u);
}

// The response keeps copies: the status line is rewritten and a header is added after creation,
// yet only "Not Found" and one header show afterwards.
TEST(HttpResponse, AHostBuildsOneFromItsOwnParts) {
    RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(HttpApi::createHeaderList(headers.ref()), 2000u);
    ASSERT_EQ(headers->addHeader("Content-Type", "text/plain"), 2000u);
    std::string statusLine = "Not Found";
    RefPtr<vantor::http::IHttpResponse> response;
    ASSERT_EQ(HttpApi::createHttpResponse(404, statusLine.c_str(), headers.get(), response.ref()), 2000u);
    statusLine = "changed";
    ASSERT_EQ(headers->addHeader("X-Later", "1"), 2000u);
    EXPECT_EQ(response->code(), 404u);
    EXPECT_STREQ(response->responseStatusLine(), "Not Found");

    // Each getHeaders is a copy of its own.
    RefPtr<vantor::http::IHttpHeaders> first;
    // Adding X-Added to the first copy must not reach the second, which still has one entry,
    // Content-Type.
    ASSERT_EQ(response->getHeaders(first.ref()), 2000u);
    ASSERT_EQ(first->addHeader("X-Added", "1"), 2000u);
    RefPtr<vantor::http::IHttpHeaders> second;
    ASSERT_EQ(response->getHeaders(second.ref()), 2000u);
    RefPtr<vantor::types::ICollection<vantor::types::IEntry>> entries;
    ASSERT_EQ(second->getAllHeaders(entries.ref()), 2000u);
    EXPECT_EQ(entries->count(), 1u);
    RefPtr<vantor::types::IString> type;
    ASSERT_EQ(second->getFirstNamedHeader("Content-Type", type.ref()), 2000u);
    EXPECT_STREQ(type->c_str(), "text/plain");
}

// A list of the host's own has no list of the library's behind it.
TEST(HttpResponse, RefusesMissingPartsAndAListOfTheHostsOwn) {
    // A header list the host implements itself. retain and release return fixed counts because it
    // lives on the stack and nothing owns it, and its getters answer 2008.
    class HostHeaders : public vantor::http::IHttpHeaders {
    public:
        uint32_t retain() override { return 1; }
        uint32_t release() override { return 1; }
        vantor::RCode addHeader(const char*, const char*) override { return 2000; }
        vantor::RCode removeNamedHeaders(const char*) override { return 2000; }
        vantor::RCode getFirstNamedHeader(const char*, vantor::types::IString*&) override { return 2008; }
        vantor::RCode getAllNamedHeaders(const char*,
                                         vantor::types::ICollection<vantor::types::IString>*&) override {
            return 2008;
        }
        vantor::RCode getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*&) override {
            return 2008;
        }
    } hostHeaders;
    RefPtr<vantor::http::IHttpHeaders> headers;
    // A list from the library, so that the null status line is the only reason for the refusal at
    // the next-but-one call.
    ASSERT_EQ(HttpApi::createHeaderList(headers.ref()), 2000u);
    vantor::http::IHttpResponse* response = nullptr;
    EXPECT_EQ(HttpApi::createHttpResponse(200, "OK", &hostHeaders, response), 2005u);
    EXPECT_EQ(HttpApi::createHttpResponse(200, nullptr, headers.get(), response), 2005u);
    EXPECT_EQ(HttpApi::createHttpResponse(200, "OK", nullptr, response), 2005u);
    // Three refusals and no response, because the out-parameter is written only on success.
    EXPECT_EQ(response, nullptr);
}

}  // namespace
}  // namespace endpoint::http
