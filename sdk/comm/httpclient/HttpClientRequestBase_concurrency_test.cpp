#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "comm/httpclient/HttpClientRequestBase.h"
#include "comm/httpclient/testing/ClientRequestRig.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::httpclient {
namespace {

// The caller cancels while the inner exchange hands its answer over on another thread. Whatever the
// order, the request reports at most once, a plain answer always reaches the caller (it was handed
// over), and each inner request is cancelled at most once.
TEST(ClientRequestConcurrency, CancelRacesTheInnerRequestsAnswer) {
    constexpr int kRounds = 40;
    ClientRequestRig rig;
    size_t made = 0;
    size_t heard = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const bool redirect = round % 2 == 1;
        http::IHttpExchangePtr handle;
        ASSERT_EQ(rig.exchange(ClientRequestRig::requestOf(0, "https://server.test/a"), handle).getCode(),
                  QDError::eNoError);
        const ScriptedIoProviderFactory::Made inner = rig.factory->waitFor(++made);
        std::thread notify([&] {
            const http::HttpResponse response =
                redirect ? ClientRequestRig::responseOf(302, {{"Location", "https://server.test/b"}})
                         : ClientRequestRig::responseOf(200);
            ClientRequestRig::delivered(
                inner.exchange->onExchangeSuccess(response, ClientRequestRig::blockOf("")));
        });
        EXPECT_EQ(handle->cancel().getCode(), QDError::eNoError);
        notify.join();

        // A request started now parses and reports after everything the raced one still does.
        http::IHttpExchangePtr sentinel;
        ASSERT_EQ(
            rig.exchange(ClientRequestRig::requestOf(0, "https://server.test/sentinel"), sentinel).getCode(),
            QDError::eNoError);
        ScriptedIoProviderFactory::Made last;
        while ((last = rig.factory->waitFor(made + 1)).request.uri != QDString("/sentinel")) {
            // The redirect went on before the cancel: its inner request was cancelled in turn.
            EXPECT_EQ(last.request.uri, QDString("/b"));
            EXPECT_EQ(last.handle->cancels(), 1);
            ++made;
        }
        ++made;
        ClientRequestRig::delivered(last.exchange->onExchangeSuccess(ClientRequestRig::responseOf(204),
                                                                     ClientRequestRig::blockOf("")));
        const std::vector<std::string> lines = rig.caller->waitFor(heard + 1);
        ASSERT_GE(lines.size(), heard + 1);
        EXPECT_EQ(lines.back(), "answer 204 ");
        const std::vector<std::string> raced(lines.begin() + static_cast<std::ptrdiff_t>(heard),
                                             lines.end() - 1);
        if (redirect) {
            EXPECT_LE(raced.size(), 1u);
            for (const std::string& line : raced) {
                EXPECT_EQ(line, "answer 302 ");
            }
        } else {
            EXPECT_EQ(raced, std::vector<std::string>{"answer 200 "});
        }
        EXPECT_LE(inner.handle->cancels(), 1);
        heard = lines.size();
    }
}

}  // namespace
}  // namespace comm::httpclient
