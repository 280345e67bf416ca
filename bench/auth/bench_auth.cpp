// Sequential keep-alive HTTPS GETs of a 100-byte file from nginx over TLS on 127.0.0.1, through one
// client session (the shared one, over the shared HTTP session), in two kinds side by side in the
// same run:
//
// - Plain: an exchange request of the client session.
// - Authorised: an exchange request of an authorised session over that same client session, whose
//   password authorizer is restored from a persisted state that holds a live access token: every
//   request takes the token at once, on the benchmark's thread, and carries it to nginx (which
//   ignores it). No token request is ever made, so only the cost of authorising a request counts.
//
// An iteration is one GET (requests/s). One untimed request opens the connection, which both kinds
// share. nginx (one worker, no access log) runs as a child of this program from a temporary folder.
// Every response must be a 200 with the whole file, or the benchmark stops with an error. The run
// ends with the medians of the repetitions and the authorised figures against the plain ones.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "bench/support/ExchangeOutcomeWaiter.h"
#include "bench/support/FetchLoop.h"
#include "bench/support/NginxTlsPeer.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/HttpSessionProvider.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace {

namespace http = comm::http;
namespace auth = comm::http::auth;

constexpr char kUsage[] =
    "bench_auth [Google Benchmark flags]\n"
    "  Sequential keep-alive HTTPS GETs of a 100-byte file from nginx over TLS (started by this\n"
    "  program) through one client session: authorised requests (a live persisted token) against\n"
    "  plain ones (requests/s). Runs 5 repetitions unless --benchmark_repetitions says otherwise;\n"
    "  ends with the medians' ratio (authorised / plain).\n";

constexpr int kDefaultRepetitions = 5;
constexpr char kPath[] = "/small.txt";
constexpr uint64_t kFileSize = 100;
// Never asked: the persisted token outlives the run by far.
constexpr char kTokenUri[] = "https://server.test/token";
constexpr char kScope[] = "read";
constexpr uint64_t kTokenLifetimeMs = 24ULL * 3600 * 1000;
// The time an exchange may take at each stage; only a broken run comes near it.
constexpr uint32_t kExchangeTimeoutMs = 30000;

// A credentials source that is never asked: the restored token is live.
class SilentCredentials : public auth::IHttpCredentialsSource {
public:
    QDResult requestCredentials(const QDString& /*scope*/,
                                const auth::IHttpCredentialsConsumerPtr& /*consumer*/) override {
        return QDError::eNotImplemented;
    }
};

// The shared client session on a network instance whose HTTPS connections go to nginx (every name
// resolves to 127.0.0.1), and an authorised session over it.
class Sessions {
public:
    Sessions() { sockets::jscheduler::JSchedulerInterface::initialize(); }
    ~Sessions() {
        authorised_.reset();
        authorizer_.reset();
        plain_.reset();
        auth::HttpAuthProvider::terminate();
        comm::httpclient::HttpClientSessionProvider::terminate();
        http::HttpSessionProvider::terminate();
        inet_.close();
        sockets::jscheduler::JSchedulerInterface::shutdown();
    }
    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    // Empty when both sessions are ready, otherwise why not.
    std::string open(uint16_t port) {
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        QDResult done = inet_.open();
        if (!done._isQDResultError()) {
            done = inet_.installHttpsProviders(&https_, port);
        }
        if (!done._isQDResultError()) {
            http::HttpSessionProvider::registerIoProviderFactory(
                QDString("https"), std::make_shared<http::HttpsIoProviderFactory>());
            done = http::HttpSessionProvider::initialize(static_cast<uint32_t>(inet_.id()));
        }
        if (!done._isQDResultError()) {
            done = comm::httpclient::HttpClientSessionProvider::initialize();
        }
        if (!done._isQDResultError()) {
            done = comm::httpclient::HttpClientSessionProvider().getSharedClientSession(plain_);
        }
        if (!done._isQDResultError()) {
            done = openAuthorised();
        }
        return done._isQDResultError() ? done.getText() : "";
    }

    const comm::httpclient::IHttpClientSessionPtr& plain() const { return plain_; }
    const comm::httpclient::IHttpClientSessionPtr& authorised() const { return authorised_; }

private:
    // A password authorizer restored from a state with a live access token, and the authorised
    // session over the plain one.
    QDResult openAuthorised() {
        QD_RETURN_IF_ERROR(auth::HttpAuthProvider::initialize());
        auth::HttpAuthProvider::setPersistAccessToken(true);
        QDMemBlock token;
        QD_RETURN_IF_ERROR(auth::serializeBearerTokenInfo("bench-access-token", token));
        const uint64_t expiry = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::system_clock::now().time_since_epoch())
                                                          .count()) +
                                kTokenLifetimeMs;
        QDMemBlock state;
        QD_RETURN_IF_ERROR(
            auth::PasswordStateSerializer(kTokenUri, kScope)
                .serialize("bench-refresh-token",
                           auth::AuthAccessInfo(auth::AuthAccessInfo::kSchemeBearer, expiry, token.getData(),
                                                token.getSize(), QDJsonValue()),
                           state));
        auth::NullPersistCryptoAgent crypto;
        QDMemBlock framed;
        QD_RETURN_IF_ERROR(auth::AuthStateFrame::write(state, crypto, framed));
        auth::HttpAuthProvider provider;
        QD_RETURN_IF_ERROR(provider.createPasswordAuthorizer(plain_, kTokenUri, kTokenUri, "bench", "",
                                                             kScope, std::make_shared<SilentCredentials>(),
                                                             framed, authorizer_));
        QD_RETURN_IF_ERROR(provider.createAuthorizedClientSession(plain_, false, authorizer_, authorised_));
        return QDError::eNoError;
    }

    sockets::jscheduler::JScriptedResolver resolver_;  // answers every look-up
    sockets::jinet::JInetProtocolHttps https_;         // the spec compiler of the instance's connections
    sockets::jinet::testing::JTlsInetInstance inet_;
    comm::httpclient::IHttpClientSessionPtr plain_;
    auth::IHttpAuthorizerPtr authorizer_;
    comm::httpclient::IHttpClientSessionPtr authorised_;
};

Sessions* gSessions = nullptr;
std::string gUrl;  // the file's address at nginx

// One kind of request; fetch runs one GET to its end through session.
class Client {
public:
    explicit Client(const comm::httpclient::IHttpClientSessionPtr& session) : session_(session) {}

    bool fetch(uint64_t expected) {
        http::HttpRequest request;
        request.uri = gUrl.c_str();
        http::IHttpExchangePtr exchange;
        const QDResult created = session_->createExchangeRequest(request, nullptr, kExchangeTimeoutMs, false,
                                                                 false, nullptr, waiter_, exchange);
        failure_ = created._isQDResultError() ? created.getText() : waiter_->wait(expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    const comm::httpclient::IHttpClientSessionPtr session_;
    const std::shared_ptr<qdbench::ExchangeOutcomeWaiter> waiter_ =
        std::make_shared<qdbench::ExchangeOutcomeWaiter>();
    std::string failure_;  // why the last call failed; empty when it did not
};

void BM_Plain(benchmark::State& state) {
    Client client(gSessions->plain());
    qdbench::fetchRepeatedly(state, client, true, kFileSize);
}

void BM_Authorised(benchmark::State& state) {
    Client client(gSessions->authorised());
    qdbench::fetchRepeatedly(state, client, true, kFileSize);
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    qdbench::NginxTlsPeer server;
    if (!server.start("bench_auth", {{kPath + 1, qdbench::textFileOf(kFileSize)}})) {
        return 1;
    }
    Sessions sessions;
    const std::string failure = sessions.open(server.port());
    if (!failure.empty()) {
        std::fprintf(stderr, "bench_auth: the sessions did not open: %s\n", failure.c_str());
        return 1;
    }
    gSessions = &sessions;
    gUrl = server.url(kPath);
    std::vector<qdbench::Comparison> comparisons;
    qdbench::registerComparison("BM_Authorised/small", BM_Authorised, "BM_Plain/small", BM_Plain,
                                "requests/s", repetitionsGiven, kDefaultRepetitions, comparisons);
    qdbench::runComparisons(std::move(comparisons));
    gSessions = nullptr;
    return 0;
}
