// The public API (the exported functions and their reference-counted objects) against the layers it
// wraps and against libcurl, side by side in the same run, with the library started through
// vantor::auth::initialize over the real layers (settings, preferences and log in temporary folders,
// no machine proxies, every name answered with 127.0.0.1, the test root as the system's trust anchor):
//
// - Requests: sequential keep-alive HTTPS GETs of a 100-byte file from nginx over TLS on 127.0.0.1,
//   one at a time (requests/s). Public: each iteration makes a request with createRequest and sends
//   it with sendSimpleRequest on a session of createHttpSession, whose handler, called on the
//   session's Notify worker, wakes the benchmark's thread. Client session: each iteration sends the
//   same request value with createExchangeRequest on an equal private client session (made as
//   createHttpSession makes its own, cookies and redirects as the public send asks), whose listener,
//   also on Notify, wakes the benchmark's thread. Session: each iteration sends the request value
//   (host and resource as the client session parses them) through an exchange provider of the
//   "https" factory on a private HTTP session of the session provider, the layer the client session
//   runs on, whose listener also wakes the benchmark's thread from Notify. libcurl: one easy handle
//   reused, TLS 1.2 only with the same cipher suite and group, the test root as its CA file,
//   "server.test" resolved to 127.0.0.1: the rate a host gets without this library. One untimed
//   request opens each client's connection (the first of the run also lets the network layer probe
//   how to reach nginx).
// - Objects (CPU time): public: build a request (POST, an address, four headers, a 1 KiB body
//   block), make a response from a session response value with ten headers as a handler receives it,
//   read every header name and value of it, release all. Session layer: the same on its values (a
//   request value, a body composer with a memory part, a copy of the response value, its headers
//   read).
//
// nginx (one worker, no access log) runs as a child of this program from a temporary folder. Every
// response must be a 200 with the whole file, and every object step must succeed, or the benchmark
// stops with an error. The run ends with the medians of the repetitions and the ratios public /
// client session, client session / session, public / libcurl and public objects / session values.
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <vantor/vantor.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "bench/support/CurlClient.h"
#include "bench/support/ExchangeOutcomeWaiter.h"
#include "bench/support/FetchLoop.h"
#include "bench/support/NginxTlsPeer.h"
#include "bench/support/OutcomeWaiter.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyComposer.h"
#include "comm/http/IHttpExchangeProvider.h"
#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/http/IHttpSessionProvider.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/httpclient/IHttpClientSessionProvider.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace {

namespace http = comm::http;
namespace pub = vantor::http;
using vantor::types::RefPtr;

constexpr char kUsage[] =
    "bench_sdkapi [Google Benchmark flags]\n"
    "  The public API against the HTTP session layer it wraps, the library started over the real\n"
    "  layers: sequential keep-alive HTTPS GETs of a 100-byte file from nginx over TLS (started by\n"
    "  this program), public sendSimpleRequest against the client session's createExchangeRequest,\n"
    "  that against an exchange provider of the HTTP session below it, and the public API against\n"
    "  libcurl (requests/s); building a request with a 1 KiB body and four headers, making a\n"
    "  response with ten headers and reading them, public objects against the session layer's\n"
    "  values (cpu_time). Runs 5 repetitions unless --benchmark_repetitions says otherwise; ends\n"
    "  with the medians' ratios.\n";

constexpr int kDefaultRepetitions = 5;
constexpr char kPath[] = "/small.txt";
constexpr uint64_t kFileSize = 100;
// The time a request may take at each stage; only a broken run comes near it.
constexpr uint32_t kRequestTimeoutMs = 30000;
// The network instance of every private session, as createHttpSession uses it.
constexpr uint32_t kNetworkInstance = 0;
// As the public send asks: the session's cookies sent and redirects followed.
constexpr bool kUseCookies = true;
constexpr bool kFollowRedirects = true;

// The request of the object benchmarks: POST with four headers and a 1 KiB body.
constexpr int32_t kPost = 1;
const std::pair<const char*, const char*> kRequestHeaders[] = {{"Accept", "application/json"},
                                                               {"Content-Type", "application/json"},
                                                               {"User-Agent", "bench_sdkapi/1.0"},
                                                               {"X-Request-Id", "0f8e2c1a-5b7d-4e39-9a16"}};
constexpr size_t kBodySize = 1024;
// The response of the object benchmarks: ten headers as a server sends them.
const std::pair<const char*, const char*> kResponseHeaders[] = {
    {"Server", "nginx"},
    {"Date", "Mon, 14 Dec 2026 10:00:00 GMT"},
    {"Content-Type", "application/json"},
    {"Content-Length", "1024"},
    {"Connection", "keep-alive"},
    {"Cache-Control", "no-store"},
    {"ETag", "\"5f3a-17c2b\""},
    {"Last-Modified", "Mon, 14 Dec 2026 09:00:00 GMT"},
    {"Vary", "Accept-Encoding"},
    {"X-Request-Id", "0f8e2c1a-5b7d-4e39-9a16"}};

std::string gUrl;                          // the file's address at nginx
qdbench::NginxTlsPeer* gServer = nullptr;  // nginx, for libcurl's options

// The library, started through its exported function in a sandbox of its own; stopped on
// destruction.
class Library {
public:
    Library() { resolver_.answer({{AF_INET, "127.0.0.1"}}); }
    ~Library() {
        if (started_) {
            vantor::auth::terminate();
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // 2000 once started, otherwise initialize's code.
    vantor::RCode start() {
        const vantor::RCode code = vantor::auth::initialize({false, false, nullptr});
        started_ = code == vantor::kRCodeSuccess;
        return code;
    }

private:
    const sockets::jinet::testing::JTempSettings settings_;
    const sockets::jinet::testing::JNoMachineProxies noProxies_;
    const endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    sockets::jscheduler::JScriptedResolver resolver_;  // answers every look-up
    bool started_ = false;
};

// ---- Requests ----

// A simple response handler that hands its one outcome to the benchmark's thread.
class SimpleResponseWaiter : public pub::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(pub::IHttpResponse* response, const void* /*body*/, size_t size) override {
        outcome_.settle(response->code(), size, "");
    }
    void onFailure(vantor::types::IResult* result) override {
        outcome_.settle(0, 0, std::to_string(result->code()) + " " + result->reason());
    }

    // As OutcomeWaiter::wait.
    std::string wait(uint64_t expected) { return outcome_.wait(expected); }

private:
    qdbench::OutcomeWaiter outcome_;
};

// GETs through a session of createHttpSession, a request of createRequest each.
class PublicClient {
public:
    // False with failure() set when the session cannot be had.
    bool open() {
        const vantor::RCode code = pub::createHttpSession(session_.ref());
        if (code != vantor::kRCodeSuccess) {
            failure_ = "createHttpSession answered " + std::to_string(code);
        }
        return failure_.empty();
    }

    bool fetch(uint64_t expected) {
        RefPtr<pub::IHttpRequest> request;
        vantor::RCode code = pub::createRequest(request.ref());
        if (code == vantor::kRCodeSuccess) {
            code = request->setAbsoluteUri(gUrl.c_str());
        }
        // Held until the outcome: the handle keeps the exchange alive.
        RefPtr<pub::IHttpActiveRequest> active;
        if (code == vantor::kRCodeSuccess) {
            code = session_->sendSimpleRequest(request.get(), kRequestTimeoutMs, nullptr, &handler_,
                                               active.ref());
        }
        failure_ = code != vantor::kRCodeSuccess ? "the send answered " + std::to_string(code)
                                                 : handler_.wait(expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    SimpleResponseWaiter handler_;  // outlives every request of the session
    RefPtr<pub::IHttpSession> session_;
    std::string failure_;  // why the last call failed; empty when it did not
};

// GETs through a private client session made as createHttpSession makes the one it wraps.
class ClientSessionClient {
public:
    ~ClientSessionClient() {
        if (session_ != nullptr) {
            // Always 2000.
            static_cast<void>(session_->shutdown());
        }
    }

    // False with failure() set when the session cannot be had.
    bool open() {
        const http::IHttpSessionProviderPtr provider = endpoint::http::HttpSessionProviderHolder::get();
        const comm::httpclient::IHttpClientSessionProviderPtr clients =
            endpoint::http::HttpClientSessionProviderHolder::get();
        QDResult done = provider != nullptr && clients != nullptr ? QDResult(QDError::eNoError)
                                                                  : QDResult(QDError::eNotInitialized);
        http::IHttpSessionOpaquePtr inner;
        if (!done._isQDResultError()) {
            done = provider->createSession(kNetworkInstance, inner);
        }
        if (!done._isQDResultError()) {
            done = clients->createClientSession(inner, true, session_);
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
        }
        return failure_.empty();
    }

    bool fetch(uint64_t expected) {
        http::HttpRequest request;
        request.uri = gUrl.c_str();
        http::IHttpExchangePtr exchange;
        const QDResult created = session_->createExchangeRequest(
            request, nullptr, kRequestTimeoutMs, kUseCookies, kFollowRedirects, nullptr, waiter_, exchange);
        failure_ = created._isQDResultError() ? created.getText() : waiter_->wait(expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    comm::httpclient::IHttpClientSessionPtr session_;
    const std::shared_ptr<qdbench::ExchangeOutcomeWaiter> waiter_ =
        std::make_shared<qdbench::ExchangeOutcomeWaiter>();
    std::string failure_;  // why the last call failed; empty when it did not
};

void BM_Public(benchmark::State& state) {
    PublicClient client;
    qdbench::fetchRepeatedly(state, client, client.open(), kFileSize);
}

// GETs through an exchange provider of the "https" factory on a private HTTP session of the
// session provider, with the host, address set and resource the client session's parse gives.
class SessionClient {
public:
    ~SessionClient() {
        provider_.reset();
        if (session_ != nullptr) {
            // Always 2000.
            static_cast<void>(session_->shutdown());
        }
    }

    // False with failure() set when the session or its provider cannot be had.
    bool open() {
        const http::IHttpSessionProviderPtr sessions = endpoint::http::HttpSessionProviderHolder::get();
        QDResult done =
            sessions != nullptr ? QDResult(QDError::eNoError) : QDResult(QDError::eNotInitialized);
        QDString scheme;
        comm::io::ffo::CFFOAddressSet servers;
        http::IHttpIoProviderFactoryPtr factory;
        if (!done._isQDResultError()) {
            done = sessions->parseAbsoluteUri(QDString(gUrl.c_str()), scheme, request_.host, servers,
                                              request_.uri);
        }
        if (!done._isQDResultError()) {
            done = sessions->createSession(kNetworkInstance, session_);
        }
        if (!done._isQDResultError()) {
            done = sessions->getIoProviderFactory(scheme, factory);
        }
        if (!done._isQDResultError()) {
            done = factory->createExchangeProvider(session_, servers, provider_);
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
        }
        return failure_.empty();
    }

    bool fetch(uint64_t expected) {
        http::IHttpExchangePtr exchange;
        const QDResult created =
            provider_->createExchange(request_, nullptr, kRequestTimeoutMs, kUseCookies, waiter_, exchange);
        failure_ = created._isQDResultError() ? created.getText() : waiter_->wait(expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    http::HttpRequest request_;  // GET of the file, host and resource as parsed
    http::IHttpSessionOpaquePtr session_;
    http::IHttpExchangeProviderPtr provider_;
    const std::shared_ptr<qdbench::ExchangeOutcomeWaiter> waiter_ =
        std::make_shared<qdbench::ExchangeOutcomeWaiter>();
    std::string failure_;  // why the last call failed; empty when it did not
};

void BM_ClientSession(benchmark::State& state) {
    ClientSessionClient client;
    qdbench::fetchRepeatedly(state, client, client.open(), kFileSize);
}

void BM_Session(benchmark::State& state) {
    SessionClient client;
    qdbench::fetchRepeatedly(state, client, client.open(), kFileSize);
}

void BM_Libcurl(benchmark::State& state) {
    qdbench::CurlClient client;
    qdbench::CurlTlsOptions options;
    const bool opened = client.open(gUrl) && client.check(options.apply(client.handle(), *gServer, false));
    qdbench::fetchRepeatedly(state, client, opened, kFileSize);
}

// ---- Objects ----

// The response value a session delivers: 200 "OK" with ten headers.
http::HttpResponse responseValue() {
    http::HttpResponse value;
    value.statusCode = 200;
    value.statusText = "OK";
    for (const auto& [name, text] : kResponseHeaders) {
        value.headers.push_back({name, text});
    }
    return value;
}

// Every name and value of headers read through the public objects; false when a step fails.
bool readHeaders(pub::IHttpHeaders* headers) {
    RefPtr<vantor::types::ICollection<vantor::types::IEntry>> entries;
    if (headers->getAllHeaders(entries.ref()) != vantor::kRCodeSuccess) {
        return false;
    }
    for (size_t i = 0; i < entries->count(); ++i) {
        RefPtr<vantor::types::IEntry> entry;
        RefPtr<vantor::types::IString> name;
        RefPtr<vantor::types::IString> value;
        if (entries->getItem(i, entry.ref()) != vantor::kRCodeSuccess ||
            entry->getName(name.ref()) != vantor::kRCodeSuccess ||
            entry->getValue(value.ref()) != vantor::kRCodeSuccess) {
            return false;
        }
        benchmark::DoNotOptimize(name->c_str()[name->length() / 2]);
        benchmark::DoNotOptimize(value->c_str()[value->length() / 2]);
    }
    return true;
}

// One round of the public objects; false when a step fails.
bool publicRound(const http::HttpResponse& value, const std::vector<char>& body) {
    RefPtr<pub::IHttpRequest> request;
    if (pub::createRequest(request.ref()) != vantor::kRCodeSuccess) {
        return false;
    }
    request->setMethod(pub::eHttpMethodPost);
    bool built = request->setAbsoluteUri(gUrl.c_str()) == vantor::kRCodeSuccess;
    for (const auto& [name, text] : kRequestHeaders) {
        built = built && request->addHeader(name, text) == vantor::kRCodeSuccess;
    }
    built = built && request->addBodyBlock(body.data(), body.size()) == vantor::kRCodeSuccess;
    RefPtr<pub::IHttpResponse> response;
    RefPtr<pub::IHttpHeaders> headers;
    return built && endpoint::http::makeHttpResponse(value, response.ref()) == vantor::kRCodeSuccess &&
           response->getHeaders(headers.ref()) == vantor::kRCodeSuccess && readHeaders(headers.get());
}

// One round of the session layer's values; false when a step fails.
bool sessionRound(const http::IHttpSessionProviderPtr& provider, const http::HttpResponse& value,
                  const std::vector<char>& body) {
    http::HttpRequest request;
    request.method = kPost;
    QDResult done = request.uri.assign(gUrl.c_str());
    for (const auto& [name, text] : kRequestHeaders) {
        QDString nameText;
        QDString valueText;
        if (!done._isQDResultError()) {
            done = nameText.assign(name);
        }
        if (!done._isQDResultError()) {
            done = valueText.assign(text);
        }
        request.headers.push_back({std::move(nameText), std::move(valueText)});
    }
    http::IHttpBodyComposerPtr composer;
    QDMemBlock block;
    http::IHttpBodyUploadPtr part;
    if (!done._isQDResultError()) {
        done = provider->createBodyComposer(composer);
    }
    if (!done._isQDResultError()) {
        done = block.assign(body.data(), body.size());
    }
    if (!done._isQDResultError()) {
        done = provider->createMemoryBodyUpload(block, part);
    }
    if (!done._isQDResultError()) {
        done = composer->addPart(part);
    }
    if (done._isQDResultError()) {
        return false;
    }
    const http::HttpResponse response = value;
    for (const auto& header : response.headers) {
        benchmark::DoNotOptimize(header.name.c_str()[header.name.getLength() / 2]);
        benchmark::DoNotOptimize(header.value.c_str()[header.value.getLength() / 2]);
    }
    benchmark::DoNotOptimize(request);
    return true;
}

void BM_PublicObjects(benchmark::State& state) {
    const http::HttpResponse value = responseValue();
    const std::vector<char> body(kBodySize, 'b');
    for (auto _ : state) {
        if (!publicRound(value, body)) {
            state.SkipWithError("a public object step failed");
            break;
        }
    }
}

void BM_SessionValues(benchmark::State& state) {
    const http::HttpResponse value = responseValue();
    const std::vector<char> body(kBodySize, 'b');
    const http::IHttpSessionProviderPtr provider = endpoint::http::HttpSessionProviderHolder::get();
    if (provider == nullptr) {
        state.SkipWithError("no session provider");
        return;
    }
    for (auto _ : state) {
        if (!sessionRound(provider, value, body)) {
            state.SkipWithError("a session value step failed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    qdbench::CurlLibrary curl;
    if (!qdbench::initialize(&argc, argv, kUsage) || !curl.start("bench_sdkapi")) {
        return 1;
    }
    qdbench::NginxTlsPeer server;
    if (!server.start("bench_sdkapi", {{kPath + 1, qdbench::textFileOf(kFileSize)}})) {
        return 1;
    }
    Library library;
    if (const vantor::RCode code = library.start(); code != vantor::kRCodeSuccess) {
        std::fprintf(stderr, "bench_sdkapi: the library did not start: %u\n", static_cast<unsigned>(code));
        return 1;
    }
    gUrl = server.url(kPath);
    gServer = &server;
    std::vector<qdbench::Comparison> comparisons;
    qdbench::registerComparison("BM_Public/small", BM_Public, "BM_ClientSession/small", BM_ClientSession,
                                "requests/s", repetitionsGiven, kDefaultRepetitions, comparisons);
    qdbench::registerComparison("BM_Session/small", BM_Session, "BM_Libcurl/small", BM_Libcurl, "requests/s",
                                repetitionsGiven, kDefaultRepetitions, comparisons);
    comparisons.push_back({"BM_ClientSession/small/real_time", "BM_Session/small/real_time", "requests/s"});
    comparisons.push_back({"BM_Public/small/real_time", "BM_Libcurl/small/real_time", "requests/s"});
    qdbench::registerComparison("BM_PublicObjects", BM_PublicObjects, "BM_SessionValues", BM_SessionValues,
                                "cpu_time", repetitionsGiven, kDefaultRepetitions, comparisons);
    qdbench::runComparisons(std::move(comparisons));
    gServer = nullptr;
    return 0;
}
