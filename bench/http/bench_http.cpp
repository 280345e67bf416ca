// Sequential GET requests over one kept-alive loopback connection to nginx, the HTTP engine side by
// side with libcurl in the same run:
//
// - Engine: the benchmark thread drives a JScheduler; one connected JSocket (never waiting,
//   TCP_NODELAY) is handed by a JSocketSimpleManager to one JSimpleHttpDataCoordinator with the
//   HTTP/1.1 policy, started again for every request. Its body listener reads each body into a
//   reused buffer until readBody gives fewer bytes than asked.
// - libcurl: one easy handle reused for every request, so it keeps its connection; its write
//   callback counts the bytes.
//
// Both clients take the body in pieces of at most 64 KiB and send the same request head fields
// ("Host" and "Accept: */*"). nginx (one worker, no access log, sendfile) runs as a child of this
// program from a temporary folder and serves a small file and a 1 MiB file; every response must be
// a 200 with the whole file, or the benchmark stops with an error. One untimed request opens the
// connection before the timed ones. An iteration is one request; "requests/s" and "MB/s" (10^6
// bytes) are rates over wall time. The run ends with the medians of the repetitions, the engine's
// figures against libcurl's and their ratios.
#include <curl/curl.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketAddress.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "tests/support/NginxProcess.h"

namespace {

namespace jhttp = sockets::jhttp;
namespace jsched = sockets::jscheduler;

constexpr char kUsage[] =
    "bench_http [Google Benchmark flags]\n"
    "  Sequential GETs of a small and a 1 MiB file over one kept-alive loopback connection to nginx\n"
    "  (started by this program): the HTTP engine against libcurl. Runs 5 repetitions unless\n"
    "  --benchmark_repetitions says otherwise; ends with the medians' ratios (engine / libcurl).\n";

constexpr uint64_t kSmallSize = 384;          // a few hundred bytes
constexpr uint64_t kLargeSize = 1024 * 1024;  // 1 MiB
constexpr size_t kPieceSize = 64 * 1024;      // the most either client takes from a body at once
constexpr uint32_t kPollMs = 20;              // the HTTP session's scheduler
constexpr uint32_t kPatienceMs = 10000;       // connect, exchange and inactivity limit
constexpr int kDefaultRepetitions = 5;
constexpr uint32_t kOk = 200;

// A file nginx serves, and what the benchmarks are named after.
struct ServedFile {
    const char* label;  // "small" or "1MiB"
    const char* name;   // the file's name, served at "/<name>"
    uint64_t size;      // bytes
    const char* rate;   // the counter the closing comparison takes: "requests/s" or "MB/s"
};

const ServedFile kFiles[] = {{"small", "small.txt", kSmallSize, "requests/s"},
                             {"1MiB", "large.bin", kLargeSize, "MB/s"}};

// The file's content: printable bytes, so that a response seen in a trace reads as text.
std::string contentOf(const ServedFile& file) {
    std::string content(file.size, '\0');
    for (size_t index = 0; index < content.size(); ++index) {
        content[index] = static_cast<char>('a' + index % 26);
    }
    if (!content.empty()) {
        content.back() = '\n';
    }
    return content;
}

std::string pathOf(const ServedFile& file) {
    return std::string("/") + file.name;
}

// What the benchmarks share: the server and its address.
struct Setting {
    qdtest::NginxProcess server;
    std::string host;  // "127.0.0.1:<port>", the "Host" value
};

Setting* gSetting = nullptr;

void report(benchmark::State& state, uint64_t requests, uint64_t bytes) {
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

// Fetches the file once outside the measurement (the connection is made then), then once per
// iteration; the first failure ends the run with the client's reason.
template <class Client>
void fetchRepeatedly(benchmark::State& state, Client& client, bool opened, const ServedFile& file) {
    if (!opened || !client.fetch(file.size)) {
        state.SkipWithError(client.failure().c_str());
        return;
    }
    uint64_t requests = 0;
    for (auto _ : state) {
        if (!client.fetch(file.size)) {
            state.SkipWithError(client.failure().c_str());
            break;
        }
        ++requests;
    }
    report(state, requests, requests * file.size);
}

// ---- Engine ----

// One connection and one data coordinator on a scheduler driven by the caller's thread; fetch runs
// one exchange to its end.
class EngineClient : public jhttp::IHttpCoordListener, public jhttp::IHttpBodyListener {
public:
    EngineClient() : buffer_(kPieceSize) {}
    ~EngineClient() override {
        if (coordinator_) {
            coordinator_->reset();
        }
    }
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    // Connects to nginx and prepares the coordinator for GET path; false with failure() set when
    // it cannot.
    bool open(uint16_t port, const std::string& path) {
        socket_ = std::make_shared<jsched::JSocket>();
        QDResult done = socket_->createIPv4(true);
        if (!done._isQDResultError()) {
            done = socket_->connect(jsched::JSocketAddress(htonl(INADDR_LOOPBACK), port), kPatienceMs);
        }
        if (!done._isQDResultError()) {
            done = jhttp::JSimpleHttpDataCoordinator::createFinal<jhttp::JSimpleHttpDataCoordinator>(
                coordinator_);
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
            return false;
        }
        socket_->setOption(jsched::JSocket::eNoDelay, 1);
        // Poll mode: a read or write that cannot proceed answers 2024 at once.
        socket_->setOption(jsched::JSocket::eIoTimeout, -1);

        auto manager = std::make_shared<jsched::JSocketSimpleManager>();
        manager->setSocket(socket_);
        auto policy = std::make_shared<jhttp::JHttp11Policy>(gSetting->host.c_str());
        policy->setAccept("*/*");
        coordinator_->getRequest().setMethod("GET");
        coordinator_->getRequest().setUri(path.c_str());
        coordinator_->setPolicy(policy);
        coordinator_->setSocketManager(manager);
        coordinator_->setIoTimeout(kPatienceMs);
        coordinator_->setListener(this);
        coordinator_->setBodyListener(this);
        return true;
    }

    // One GET of the path: true when the answer is a 200 with expected body bytes; otherwise false
    // with failure() set.
    bool fetch(uint64_t expected) {
        finished_ = false;
        failure_.clear();
        status_ = 0;
        contentLength_ = UINT64_MAX;
        received_ = 0;
        reader_ = nullptr;
        coordinator_->start(&scheduler_, kPatienceMs);
        while (!finished_) {
            scheduler_.runOnce(kPollMs);
        }
        if (failure_.empty() && status_ != kOk) {
            failure_ = "status " + std::to_string(status_);
        }
        if (failure_.empty() && received_ != expected) {
            failure_ = std::to_string(received_) + " of " + std::to_string(expected) + " body bytes";
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

    void handleHttpCompleted() override { finished_ = true; }
    void handleHttpFailed(const QDResult& result) override {
        failure_ = result.getText();
        finished_ = true;
    }
    void handleHttpCancelled() override {
        failure_ = "exchange timed out";
        finished_ = true;
    }

    void handleResponseHeaders(const jhttp::JHttpResponse& response,
                               jhttp::IHttpBodyReader* reader) override {
        status_ = response.getStatusCode();
        uint64_t length = 0;
        if (!jhttp::JHttpHeaderInterpreter(response.getHeaders())
                 .getContentLength(length)
                 ._isQDResultError()) {
            contentLength_ = length;
        }
        reader_ = reader;
    }

    // Reads what has arrived: until a read gives fewer bytes than asked, or the whole body is in
    // (the reader answers "already completed" past its end). A failed read ends the exchange
    // through handleHttpFailed.
    void handleBodyDataAvailable() override {
        while (received_ < contentLength_) {
            uint64_t got = 0;
            const QDResult read = reader_->readBody(buffer_.data(), buffer_.size(), &got);
            received_ += got;
            if (read._isQDResultError() || got < buffer_.size()) {
                return;
            }
        }
    }

private:
    jsched::JScheduler scheduler_;
    jsched::JSocketPtr socket_;
    std::shared_ptr<jhttp::JSimpleHttpDataCoordinator> coordinator_;
    std::vector<uint8_t> buffer_;  // every body is read into it, kPieceSize bytes

    // The current exchange.
    bool finished_ = false;                     // the coordinator has told its outcome
    std::string failure_;                       // why it failed; empty when it did not
    uint32_t status_ = 0;                       // the response's status; 0 before the head
    uint64_t contentLength_ = UINT64_MAX;       // the head's "Content-Length"; UINT64_MAX without one
    uint64_t received_ = 0;                     // body bytes read
    jhttp::IHttpBodyReader* reader_ = nullptr;  // the body stage, from the head on
};

void BM_Engine(benchmark::State& state, const ServedFile& file) {
    EngineClient client;
    fetchRepeatedly(state, client, client.open(gSetting->server.port(), pathOf(file)), file);
}

// ---- libcurl ----

size_t countBody(char* /*data*/, size_t size, size_t count, void* received) {
    *static_cast<uint64_t*>(received) += size * count;
    return size * count;
}

// One easy handle; fetch runs one transfer on it.
class CurlClient {
public:
    CurlClient() : easy_(curl_easy_init()) {}
    ~CurlClient() {
        if (easy_ != nullptr) {
            curl_easy_cleanup(easy_);
        }
    }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Prepares the handle for GET url; false with failure() set when it cannot.
    bool open(const std::string& url) {
        if (easy_ == nullptr) {
            failure_ = "no easy handle";
            return false;
        }
        const CURLcode set = setOptions(url);
        if (set != CURLE_OK) {
            failure_ = curl_easy_strerror(set);
            return false;
        }
        return true;
    }

    // One GET: true when the answer is a 200 with expected body bytes on the connection already
    // open (after the first); otherwise false with failure() set.
    bool fetch(uint64_t expected) {
        received_ = 0;
        const CURLcode done = curl_easy_perform(easy_);
        if (done != CURLE_OK) {
            failure_ = curl_easy_strerror(done);
            return false;
        }
        long status = 0;
        long connects = 0;
        (void)curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        (void)curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
        connections_ += static_cast<uint64_t>(connects);
        if (status != static_cast<long>(kOk)) {
            failure_ = "status " + std::to_string(status);
        } else if (received_ != expected) {
            failure_ = std::to_string(received_) + " of " + std::to_string(expected) + " body bytes";
        } else if (connections_ > 1) {
            failure_ = "the connection was not kept";
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    CURLcode setOptions(const std::string& url) {
        CURLcode set = curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, countBody);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &received_);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceSize));
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        }
        return set;
    }

    CURL* easy_;
    uint64_t received_ = 0;     // body bytes of the current transfer
    uint64_t connections_ = 0;  // connections the handle has opened
    std::string failure_;       // why the last call failed; empty when it did not
};

void BM_Libcurl(benchmark::State& state, const ServedFile& file) {
    CurlClient client;
    fetchRepeatedly(state, client, client.open("http://" + gSetting->host + pathOf(file)), file);
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "bench_http: libcurl does not start\n");
        return 1;
    }
    Setting setting;
    std::map<std::string, std::string> files;
    for (const ServedFile& file : kFiles) {
        files[file.name] = contentOf(file);
    }
    if (!setting.server.start(files)) {
        std::fprintf(stderr, "bench_http: nginx does not start:\n%s\n",
                     setting.server.process().output().c_str());
        return 1;
    }
    setting.host = "127.0.0.1:" + std::to_string(setting.server.port());
    gSetting = &setting;

    std::vector<qdbench::Comparison> comparisons;
    for (const ServedFile& file : kFiles) {
        const std::string engine = std::string("BM_Engine/") + file.label;
        const std::string curl = std::string("BM_Libcurl/") + file.label;
        for (benchmark::internal::Benchmark* registered :
             {benchmark::RegisterBenchmark(engine.c_str(), BM_Engine, file),
              benchmark::RegisterBenchmark(curl.c_str(), BM_Libcurl, file)}) {
            registered->UseRealTime();
            // A benchmark's own count would override the flag's.
            if (!repetitionsGiven) {
                registered->Repetitions(kDefaultRepetitions);
            }
        }
        comparisons.push_back({engine + "/real_time", curl + "/real_time", file.rate});
    }
    qdbench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    gSetting = nullptr;
    curl_global_cleanup();
    return 0;
}
