// Exchanges through the "https" exchange provider of a session to nginx over TLS 1.2, which tells
// in headers of its own which connection carried a response and how many requests that connection
// had carried by then.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/testing/HttpsProviderRig.h"
#include "comm/http/testing/RecordingExchangeListener.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using comm::http::HttpsProviderRig;
using Listener = comm::http::RecordingExchangeListener;

constexpr uint32_t kExchangeTimeoutMs = 20000;

// The value of the response's header name; empty when it has none.
std::string headerOf(const comm::http::HttpResponse& response, const char* name) {
    for (const sockets::jhttp::JHttpHeader& header : response.headers) {
        if (header.name == QDString(name)) {
            return header.value.c_str();
        }
    }
    return "";
}

class HttpsExchangeNginxTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.addServerDirective("add_header X-Connection $connection");
        server_.addServerDirective("add_header X-Connection-Requests $connection_requests");
        const TestCertificateSet& certs = TestCertificateSet::instance();
        ASSERT_TRUE(server_.start({{"small.txt", "hello"}},
                                  NginxTls{certs.leaf.get(), {certs.intermediate.get()}, ""}))
            << server_.process().output();
        rig_.open();
        rig_.directTo(server_.port());
        provider_ = rig_.makeProvider();
        ASSERT_NE(provider_, nullptr);
    }

    // Starts a GET of the small file reported to a new listener.
    std::shared_ptr<Listener> start() {
        const auto listener = std::make_shared<Listener>();
        comm::http::IHttpExchangePtr exchange;
        EXPECT_EQ(provider_
                      ->createExchange(HttpsProviderRig::get("/small.txt"), nullptr, kExchangeTimeoutMs,
                                       false, listener, exchange)
                      .getCode(),
                  2000u);
        exchanges_.push_back(exchange);
        return listener;
    }
    // Waits for listener's outcome: its connection and the requests it had carried, "" when it
    // did not succeed with the file.
    static std::string connectionOf(const std::shared_ptr<Listener>& listener) {
        if (!listener->waitFor(1) || listener->heard() != std::vector<std::string>{"success 200"} ||
            listener->bodies() != std::vector<std::string>{"hello"}) {
            return "";
        }
        const comm::http::HttpResponse response = listener->responses().front();
        return headerOf(response, "X-Connection") + "#" + headerOf(response, "X-Connection-Requests");
    }

    NginxProcess server_;  // outlives the rig's session
    HttpsProviderRig rig_;
    comm::http::IHttpExchangeProviderPtr provider_;
    std::vector<comm::http::IHttpExchangePtr> exchanges_;  // kept until the session ends
};

TEST_F(HttpsExchangeNginxTest, ExchangesInTurnShareOneConnection) {
    const std::string first = connectionOf(start());
    const std::string second = connectionOf(start());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.substr(first.find('#')), "#1");
    EXPECT_EQ(second, first.substr(0, first.find('#')) + "#2");
}

// The agent opens two connections at most: of three exchanges started at once, one waits for a
// connection that carried another.
TEST_F(HttpsExchangeNginxTest, OfThreeExchangesAtOnceOneWaitsForOneOfTwoConnections) {
    const std::vector<std::shared_ptr<Listener>> listeners = {start(), start(), start()};
    std::set<std::string> connections;
    bool reused = false;
    for (const std::shared_ptr<Listener>& listener : listeners) {
        const std::string connection = connectionOf(listener);
        ASSERT_FALSE(connection.empty());
        connections.insert(connection.substr(0, connection.find('#')));
        reused = reused || connection.substr(connection.find('#')) != "#1";
    }
    EXPECT_LE(connections.size(), 2u);
    EXPECT_TRUE(reused);
}

}  // namespace
}  // namespace qdtest
