// Public HTTP sessions used from many threads at once against nginx over TLS: sends on two sessions,
// aborts racing the delivery, and the chunks of a stream handed over in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "tests/integration/PublicHttpRig.h"
#include "tests/support/NginxProcess.h"

namespace qdtest {
namespace {

using endpoint::http::testing::CallbackLog;
using endpoint::http::testing::describe;
using endpoint::http::testing::RecordingSimpleHandler;
using endpoint::http::testing::RecordingStreamHandler;
using ::testing::ElementsAre;
using vantor::http::eHttpMethodGet;
using vantor::types::RefPtr;

constexpr uint32_t kPatientMs = 20000;

class PublicHttpSessionConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        server_.listenOn(rig_.host());
        ASSERT_TRUE(
            server_.start({{"small.txt", "hello"}, {"medium.bin", NginxProcess::generatedContent(kMedium)}},
                          PublicHttpRig::nginxTls()))
            << server_.process().output();
        rig_.start();
    }

    static constexpr uint64_t kMedium = 256 * 1024;

    NginxProcess server_;
    PublicHttpRig rig_;
};

// Eight threads send on two sessions; every other request is aborted at once, racing its delivery. A
// request left alone hears its response exactly once; an aborted one at most one outcome.
TEST_F(PublicHttpSessionConcurrency, EightThreadsSendOnTwoSessionsWhileAbortsRaceTheDelivery) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 6;
    const RefPtr<vantor::http::IHttpSession> sessions[] = {PublicHttpRig::newSession(),
                                                           PublicHttpRig::newSession()};
    const std::string url = PublicHttpRig::url(server_.port(), "/small.txt");
    std::vector<std::unique_ptr<RecordingSimpleHandler>> handlers(kThreads * kPerThread);
    // Kept until the end: the handle holds the session layer's exchange.
    std::vector<RefPtr<vantor::http::IHttpActiveRequest>> active(kThreads * kPerThread);
    for (auto& handler : handlers) {
        handler = std::make_unique<RecordingSimpleHandler>();
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const int index = t * kPerThread + i;
                const RefPtr<vantor::http::IHttpRequest> request =
                    PublicHttpRig::newRequest(eHttpMethodGet, url);
                EXPECT_EQ(sessions[index % 2]->sendSimpleRequest(request.get(), kPatientMs, nullptr,
                                                                 handlers[index].get(), active[index].ref()),
                          2000u);
                if (index % 2 == 1 && active[index].get() != nullptr) {
                    active[index]->abort();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t index = 0; index < handlers.size(); index += 2) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(handlers[index]->log.waitFor(1));
    }
    // One more request on each session: its outcome comes after every one posted before it.
    for (const RefPtr<vantor::http::IHttpSession>& session : sessions) {
        RecordingSimpleHandler last;
        RefPtr<vantor::http::IHttpActiveRequest> active;
        ASSERT_EQ(session->sendSimpleRequest(PublicHttpRig::newRequest(eHttpMethodGet, url).get(), kPatientMs,
                                             nullptr, &last, active.ref()),
                  2000u);
        ASSERT_TRUE(last.log.waitFor(1));
    }
    for (size_t index = 0; index < handlers.size(); ++index) {
        SCOPED_TRACE(index);
        const std::vector<std::string> lines = handlers[index]->log.lines();
        if (index % 2 == 0) {
            EXPECT_THAT(lines, ElementsAre("response 200 OK [hello]"));
        } else {
            EXPECT_LE(lines.size(), 1u);
        }
    }
}

// The chunks come on the download's submitter thread while the host's other callbacks come on the
// notification worker: all of them in body order, and all before the end.
TEST_F(PublicHttpSessionConcurrency, ChunksOfStreamsOnTwoSessionsArriveInOrderBeforeTheEnd) {
    class Collecting : public vantor::http::IHttpStreamResponseHandler {
    public:
        void onResponseHeadersReceived(vantor::http::IHttpResponse* response) override {
            log.add("headers " + describe(response));
        }
        void onResponseBodyDataChunkReceived(const void* data, size_t size) override {
            body.append(static_cast<const char*>(data), size);
        }
        void onResponseReceived(vantor::http::IHttpResponse* response) override {
            log.add("response " + describe(response) + " after " + std::to_string(body.size()));
        }
        void onNoDataResponseReceived(vantor::http::IHttpResponse* response, const void*, size_t) override {
            log.add("no data " + describe(response));
        }
        void onFailure(vantor::types::IResult* result) override {
            log.add("failure " + std::to_string(result->code()) + " " + result->reason());
        }
        CallbackLog log;
        std::string body;  // written by the chunks, read after the end
    };
    const RefPtr<vantor::http::IHttpSession> sessions[] = {PublicHttpRig::newSession(),
                                                           PublicHttpRig::newSession()};
    Collecting handlers[4];
    std::vector<RefPtr<vantor::http::IHttpActiveRequest>> active(4);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < 4; ++i) {
        senders.emplace_back([&, i] {
            EXPECT_EQ(sessions[i % 2]->sendStreamRequest(
                          PublicHttpRig::newRequest(eHttpMethodGet,
                                                    PublicHttpRig::url(server_.port(), "/medium.bin"))
                              .get(),
                          kPatientMs, nullptr, &handlers[i], active[i].ref()),
                      2000u);
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    const std::string expected = NginxProcess::generatedContent(kMedium);
    for (Collecting& handler : handlers) {
        ASSERT_TRUE(handler.log.waitFor(2));
        EXPECT_THAT(handler.log.lines(),
                    ElementsAre("headers 200 OK", "response 200 OK after " + std::to_string(kMedium)));
        EXPECT_TRUE(handler.body == expected);
    }
}

}  // namespace
}  // namespace qdtest
