/*
 * Tests that HttpSession's sends refuse bad arguments and sessions of an ended run without
 * reaching the session layer. The refusals must neither touch the out handle nor call the
 * handlers. Each test runs in a freshly initialised library runtime with recording layers. It uses
 * a request made through HttpApi, so that the request passes the session's internal-request cast.
 */
#include "endpoint/http/HttpSession.h"

#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <memory>

#include "endpoint/http/HttpApi.h"
#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"

namespace endpoint::http {
namespace {

using vantor::types::RefPtr;

// The sends refuse before anything reaches the session layer, so these sessions need none.
class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u);
        ASSERT_EQ(HttpApi::createRequest(request_.ref()), 2000u);
    }
    void TearDown() override { sdk::api::LibraryRuntime::terminate(); }

    // The client session is null, which the refusing paths never touch. run decides whether
    // AcceptedOperations::accept takes the send.
    static RefPtr<HttpSession> sessionOfRun(uint64_t run) {
        RefPtr<HttpSession> session;
        session.ref() = sdk::api::types::makeRetained<HttpSession>(nullptr, run);
        return session;
    }

    sdk::api::testing::RuntimeSandbox sandbox_;
    const sdk::api::LibraryRuntimeTestPeer peer_{
        std::make_shared<sdk::api::testing::RecordingLibraryLayers>()};
    RefPtr<vantor::http::IHttpRequest> request_;
    testing::RecordingSimpleHandler simple_;
    testing::RecordingStreamHandler stream_;
};

TEST_F(HttpSessionTest, RefusesMissingRequestsAndHandlersAndRequestsOfTheHostsOwn) {
    // A request of the host's own implements the public interface but not the library's internal
    // one, so the send must refuse it. retain and release do nothing because it lives on the
    // stack.
    class HostRequest : public vantor::http::IHttpRequest {
    public:
        uint32_t retain() override { return 1; }
        uint32_t release() override { return 1; }
        void setMethod(vantor::http::EHttpMethod) override {}
        vantor::http::EHttpMethod method() const override { return vantor::http::eHttpMethodGet; }
        vantor::RCode setAbsoluteUri(const char*) override { return 2000; }
        const char* absoluteUri() const override { return "https://localhost/"; }
        vantor::RCode addHeader(const char*, const char*) override { return 2000; }
        vantor::RCode addHeaders(vantor::http::IHttpHeaders*) override { return 2000; }
        vantor::RCode getHeaders(vantor::http::IHttpHeaders*&) override { return 2018; }
        vantor::RCode addBodyBlock(const void*, size_t) override { return 2000; }
        vantor::RCode addBodyFile(const char*) override { return 2000; }
        vantor::RCode addBodyStream(vantor::http::IHttpContentStream*) override { return 2000; }
        vantor::RCode getBodyReader(vantor::http::IHttpRequestBodyReader*&) override { return 2018; }
    } hostRequest;
    const RefPtr<HttpSession> session = sessionOfRun(sdk::api::RunNumber::current());
    // A sentinel address, only compared and never dereferenced, shows that refusals leave
    // activeRequest as it was.
    auto* const untouched = reinterpret_cast<vantor::http::IHttpActiveRequest*>(0x10);
    vantor::http::IHttpActiveRequest* active = untouched;
    EXPECT_EQ(session->sendSimpleRequest(nullptr, 1000, nullptr, &simple_, active), 2005u);
    EXPECT_EQ(session->sendSimpleRequest(request_.get(), 1000, nullptr, nullptr, active), 2005u);
    // A call that is well formed apart from its host-made request is refused in the same way as
    // the null cases.
    EXPECT_EQ(session->sendSimpleRequest(&hostRequest, 1000, nullptr, &simple_, active), 2005u);
    EXPECT_EQ(session->sendStreamRequest(nullptr, 1000, nullptr, &stream_, active), 2005u);
    EXPECT_EQ(session->sendStreamRequest(request_.get(), 1000, nullptr, nullptr, active), 2005u);
    EXPECT_EQ(active, untouched);
    // Refused sends report only through their return code, and neither handler hears anything.
    EXPECT_TRUE(simple_.log.lines().empty());
    EXPECT_TRUE(stream_.log.lines().empty());
}

TEST_F(HttpSessionTest, ASessionOfAnEndedRunSendsNothing) {
    const RefPtr<HttpSession> session = sessionOfRun(sdk::api::RunNumber::current());
    // Ending the run before the sends leaves the session with the run number of an ended run, so
    // its sends are refused.
    sdk::api::LibraryRuntime::terminate();
    vantor::http::IHttpActiveRequest* active = nullptr;
    EXPECT_EQ(session->sendSimpleRequest(request_.get(), 1000, nullptr, &simple_, active), 2007u);
    EXPECT_EQ(session->sendStreamRequest(request_.get(), 1000, nullptr, &stream_, active), 2007u);
    EXPECT_EQ(active, nullptr);

    RefPtr<vantor::http::IHttpSession> later;
    // Creating a session after termination is refused with the same code and yields no session.
    EXPECT_EQ(HttpApi::createHttpSession(later.ref()), 2007u);
    EXPECT_EQ(later.get(), nullptr);
}

}  // namespace
}  // namespace endpoint::http
