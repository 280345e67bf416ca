// Sequential keep-alive HTTPS GETs from nginx over TLS 1.2 (ECDHE-RSA-AES128-GCM-SHA256, P-256, a
// leaf and an intermediate with RSA-2048 keys) on 127.0.0.1, the HTTP session layer side by side
// with the HTTP engine it runs on and with libcurl in the same run:
//
// - Session: an HttpSession with a scheduler thread of its own, on a network instance with the TLS
//   connector factory (the test root as the system's trust anchor, the host name checked) and the
//   HTTPS socket provider (a direct spec to nginx's port). One exchange provider of the "https"
//   factory serves "server.test" at 127.0.0.1; each request is an exchange whose listener, called
//   on the session's Notify worker, hands the outcome to the benchmark's thread. The server agent
//   keeps its connection between requests.
// - Engine (the 100-byte file only): bench/support's TlsEngineClient on a network instance with
//   the same TLS connector factory, driven on the benchmark's thread: what the session layer gets
//   from below, without its threads.
// - libcurl: one easy handle reused, TLS 1.2 only with the same cipher suite and group, the test
//   root as its CA file, "server.test" resolved to 127.0.0.1.
//
// Two files, an iteration per GET: 100 bytes (requests/s, and the median and 99th percentile of
// the requests' times, p50_us and p99_us) and 1 MiB (MB/s). Downloads of a 100 MiB file, served
// with its length and chunked, in MB/s: through a push-stream download whose listener counts the
// pieces against libcurl's write callback, and through a file download into a file on /dev/shm
// against libcurl writing the same file. One untimed request opens the connection. nginx (one
// worker, no access log) runs as a child of this program from a temporary folder. Every response
// must be a 200 with the whole file, or the benchmark stops with an error. The run ends with the
// medians of the repetitions and the session's figures against the engine's and libcurl's.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "bench/support/CurlClient.h"
#include "bench/support/ExchangeOutcomeWaiter.h"
#include "bench/support/FetchLoop.h"
#include "bench/support/NginxTlsPeer.h"
#include "bench/support/TlsEngineClient.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/IHttpExchangeProvider.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpFileDownloadProvider.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/http/IHttpPushStreamDownloadProvider.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JSchedulerInterface.h"

namespace {

namespace http = comm::http;

constexpr char kUsage[] =
    "bench_session [Google Benchmark flags]\n"
    "  Sequential keep-alive HTTPS GETs from nginx over TLS 1.2 (started by this program) through a\n"
    "  session's exchange provider against libcurl: a 100-byte file (requests/s, p50_us, p99_us;\n"
    "  also against the HTTP engine alone) and a 1 MiB file (MB/s); 100 MiB downloads, with a\n"
    "  length and chunked, pushed and into a file on /dev/shm, against libcurl's write callback and\n"
    "  libcurl writing a file (MB/s). Runs 5 repetitions unless --benchmark_repetitions says\n"
    "  otherwise; ends with the medians' ratios (session / engine, session / libcurl).\n";

constexpr int kDefaultRepetitions = 5;
constexpr int32_t kOk = 200;
// The time an exchange may take at each stage; only a broken run comes near it.
constexpr uint32_t kExchangeTimeoutMs = 30000;
// How long the benchmark's thread waits for an outcome: beyond the exchange's own time-outs.
constexpr std::chrono::seconds kOutcomePatience{120};

struct File {
    const char* label;
    const char* path;
    uint64_t size;
};
const File kFiles[] = {{"small", "/small.txt", 100}, {"1MiB", "/large.bin", uint64_t{1} << 20}};
// The downloads' file, written once by nginx's helper; the same bytes chunked under "/chunked/".
constexpr uint64_t kDownloadSize = uint64_t{100} << 20;
const File kDownloads[] = {{"100MiB", "/download.bin", kDownloadSize},
                           {"100MiB-chunked", "/chunked/download.bin", kDownloadSize}};
// Where the file downloads write: memory, so the disk does not set the pace.
constexpr char kDownloadTarget[] = "/dev/shm/qd-bench-session-download";

qdbench::NginxTlsPeer* gServer = nullptr;

// ---- Session ----

// A session of its own with one exchange provider for server.test at nginx's port; fetch runs one
// GET of path to its end.
class SessionClient {
public:
    explicit SessionClient(const char* path) : path_(path) {
        sockets::jscheduler::JSchedulerInterface::initialize();
    }
    ~SessionClient() {
        provider_.reset();
        handle_.reset();
        session_.reset();
        inet_.close();
        sockets::jscheduler::JSchedulerInterface::shutdown();
    }
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // False with failure() set when the session or its provider cannot be had.
    bool open() {
        QDResult done = inet_.open();
        if (!done._isQDResultError()) {
            done = inet_.installHttpsProviders(&https_, gServer->port());
        }
        if (!done._isQDResultError()) {
            session_ = std::make_shared<http::HttpSession>();
            done = session_->start(static_cast<uint32_t>(inet_.id()));
        }
        if (!done._isQDResultError()) {
            handle_ = std::make_shared<http::HttpSessionExternal>(session_);
            done = http::HttpsIoProviderFactory().createExchangeProvider(handle_, servers(), provider_);
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
        }
        return failure_.empty();
    }

    bool fetch(uint64_t expected) {
        http::HttpRequest request;
        request.host = qdbench::kTlsHost;
        request.uri = path_;
        http::IHttpExchangePtr exchange;
        const QDResult created =
            provider_->createExchange(request, nullptr, kExchangeTimeoutMs, false, waiter_, exchange);
        failure_ = created._isQDResultError() ? created.getText() : waiter_->wait(expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }
    const std::shared_ptr<http::HttpSessionExternal>& handle() const { return handle_; }
    // server.test at 127.0.0.1 and nginx's port.
    static comm::io::ffo::CFFOAddressSet servers() {
        comm::io::ffo::CFFOAddressSet servers;
        servers.add(QDString("127.0.0.1"), QDString(qdbench::kTlsHost), QDString(""));
        servers.ports.push_back(gServer->port());
        return servers;
    }

private:
    const char* const path_;
    sockets::jinet::JInetProtocolHttps https_;  // the spec compiler of the instance's connections
    sockets::jinet::testing::JTlsInetInstance inet_;
    http::HttpSessionPtr session_;
    std::shared_ptr<http::HttpSessionExternal> handle_;
    http::IHttpExchangeProviderPtr provider_;
    const std::shared_ptr<qdbench::ExchangeOutcomeWaiter> waiter_ =
        std::make_shared<qdbench::ExchangeOutcomeWaiter>();
    std::string failure_;  // why the last call failed; empty when it did not
};

// Counts the pieces of a push-stream download and hands the outcome of a download, of either kind,
// to the benchmark's thread.
class DownloadWaiter : public http::IHttpPushStreamDownloadListener, public http::IHttpFileDownloadListener {
public:
    QDResult onResponseHeaders(const http::HttpResponse& response) override {
        status_ = response.statusCode;
        return QDError::eNoError;
    }
    QDResult onBodyChunk(const QDMemBlock& chunk) override {
        // Only the submitter's worker calls it, one piece at a time, before the outcome.
        size_ += chunk.getSize();
        return QDError::eNoError;
    }
    QDResult onDownloadSuccess() override {
        settle("");
        return QDError::eNoError;
    }
    QDResult onDownloadSuccess(const http::HttpResponse& response) override {
        status_ = response.statusCode;
        settle("");
        return QDError::eNoError;
    }
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& /*body*/) override {
        settle("refused with status " + std::to_string(response.statusCode));
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        settle(failure.getText());
        return QDError::eNoError;
    }

    // Prepares for the next download.
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = false;
        status_ = 0;
        size_ = 0;
    }
    // Waits for the outcome: empty for a 200, otherwise why not; pushed() the bytes pushed.
    std::string wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!settled_.wait_for(lock, kOutcomePatience, [this] { return done_; })) {
            return "no outcome in time";
        }
        if (!failure_.empty()) {
            return failure_;
        }
        return status_ == kOk ? "" : "status " + std::to_string(status_);
    }
    uint64_t pushed() const { return size_; }

private:
    void settle(std::string failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::move(failure);
        done_ = true;
        settled_.notify_one();
    }

    std::mutex mutex_;  // guards done_ and failure_; the others are written before settle
    std::condition_variable settled_;
    bool done_ = false;
    int32_t status_ = 0;   // the response's status
    uint64_t size_ = 0;    // bytes pushed
    std::string failure_;  // why the download failed; empty when it did not
};

// The session's download kinds on the session of a SessionClient.
enum class DownloadKind { ePush, eFile };

class DownloadClient {
public:
    DownloadClient(const char* path, DownloadKind kind) : session_(path), path_(path), kind_(kind) {}

    bool open() {
        if (!session_.open()) {
            return false;
        }
        const QDResult made = kind_ == DownloadKind::ePush
                                  ? http::HttpsIoProviderFactory().createPushStreamDownloadProvider(
                                        session_.handle(), session_.servers(), push_)
                                  : http::HttpsIoProviderFactory().createFileDownloadProvider(
                                        session_.handle(), session_.servers(), file_);
        failure_ = made._isQDResultError() ? made.getText() : "";
        return failure_.empty();
    }

    bool fetch(uint64_t expected) {
        http::HttpRequest request;
        request.host = qdbench::kTlsHost;
        request.uri = path_;
        waiter_->reset();
        http::IHttpPushStreamDownloadPtr pushing;
        http::IHttpFileDownloadPtr writing;
        const QDResult created = kind_ == DownloadKind::ePush
                                     ? push_->createPushStreamDownload(request, nullptr, kExchangeTimeoutMs,
                                                                       false, waiter_, pushing)
                                     : file_->createFileDownload(request, nullptr, kExchangeTimeoutMs, false,
                                                                 QDString(kDownloadTarget), waiter_, writing);
        failure_ = created._isQDResultError() ? created.getText() : waiter_->wait();
        if (failure_.empty()) {
            std::error_code unknown;
            const uint64_t got = kind_ == DownloadKind::ePush
                                     ? waiter_->pushed()
                                     : std::filesystem::file_size(kDownloadTarget, unknown);
            if (got != expected) {
                failure_ = std::to_string(got) + " of " + std::to_string(expected) + " body bytes";
            }
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_.empty() ? session_.failure() : failure_; }

private:
    SessionClient session_;
    const char* const path_;
    const DownloadKind kind_;
    http::IHttpPushStreamDownloadProviderPtr push_;
    http::IHttpFileDownloadProviderPtr file_;
    const std::shared_ptr<DownloadWaiter> waiter_ = std::make_shared<DownloadWaiter>();
    std::string failure_;  // why the last call failed; empty when it did not
};

void BM_SessionDownload(benchmark::State& state, const File& file, DownloadKind kind) {
    DownloadClient client(file.path, kind);
    qdbench::fetchRepeatedly(state, client, client.open(), file.size);
    std::remove(kDownloadTarget);
}

void BM_Session(benchmark::State& state, const File& file) {
    SessionClient client(file.path);
    qdbench::fetchRepeatedly(state, client, client.open(), file.size);
}

// ---- Engine ----

void BM_Engine(benchmark::State& state, const File& file) {
    sockets::jinet::testing::JTlsInetInstance inet;
    const QDResult opened = inet.open();
    if (opened._isQDResultError()) {
        state.SkipWithError(opened.getText());
        return;
    }
    qdbench::TlsEngineClient client(*inet.config(), gServer->port(), file.path, true);
    qdbench::fetchRepeatedly(state, client, true, file.size);
}

// ---- libcurl ----

void BM_Libcurl(benchmark::State& state, const File& file) {
    qdbench::CurlClient client;
    qdbench::CurlTlsOptions options;
    const bool opened =
        client.open(gServer->url(file.path)) && client.check(options.apply(client.handle(), *gServer, false));
    qdbench::fetchRepeatedly(state, client, opened, file.size);
}

void BM_LibcurlFile(benchmark::State& state, const File& file) {
    qdbench::CurlClient client;
    qdbench::CurlTlsOptions options;
    const bool opened =
        client.open(gServer->url(file.path)) && client.check(options.apply(client.handle(), *gServer, false));
    client.writeTo(kDownloadTarget);
    qdbench::fetchRepeatedly(state, client, opened, file.size);
    std::remove(kDownloadTarget);
}

// The content of a file of size bytes: letters, a line end last.
std::string contentOf(uint64_t size) {
    std::string content(size, '\0');
    for (size_t index = 0; index < content.size(); ++index) {
        content[index] = static_cast<char>('a' + index % 26);
    }
    content.back() = '\n';
    return content;
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    qdbench::CurlLibrary curl;
    if (!qdbench::initialize(&argc, argv, kUsage) || !curl.start("bench_session")) {
        return 1;
    }
    qdbench::NginxTlsPeer server;
    std::map<std::string, std::string> files;
    for (const File& file : kFiles) {
        files[file.path + 1] = contentOf(file.size);
    }
    server.addGeneratedFile(kDownloads[0].path + 1, kDownloadSize);
    if (!server.start("bench_session", files)) {
        return 1;
    }
    gServer = &server;
    std::vector<qdbench::Comparison> comparisons;
    for (const File& file : kFiles) {
        qdbench::registerComparison(
            std::string("BM_Session/") + file.label,
            [&file](benchmark::State& state) { BM_Session(state, file); },
            std::string("BM_Libcurl/") + file.label,
            [&file](benchmark::State& state) { BM_Libcurl(state, file); },
            file.size < 1024 ? "requests/s" : "MB/s", repetitionsGiven, kDefaultRepetitions, comparisons);
    }
    // The engine the session runs on, for the small file: what the layer above it costs.
    const File& small = kFiles[0];
    const std::string engine = std::string("BM_Engine/") + small.label;
    qdbench::registerMeasured(
        engine, [&small](benchmark::State& state) { BM_Engine(state, small); }, repetitionsGiven,
        kDefaultRepetitions);
    comparisons.push_back(
        {std::string("BM_Session/") + small.label + "/real_time", engine + "/real_time", "requests/s"});
    for (const File& file : kDownloads) {
        qdbench::registerComparison(
            std::string("BM_SessionPush/") + file.label,
            [&file](benchmark::State& state) { BM_SessionDownload(state, file, DownloadKind::ePush); },
            std::string("BM_Libcurl/") + file.label,
            [&file](benchmark::State& state) { BM_Libcurl(state, file); }, "MB/s", repetitionsGiven,
            kDefaultRepetitions, comparisons);
        qdbench::registerComparison(
            std::string("BM_SessionFile/") + file.label,
            [&file](benchmark::State& state) { BM_SessionDownload(state, file, DownloadKind::eFile); },
            std::string("BM_LibcurlFile/") + file.label,
            [&file](benchmark::State& state) { BM_LibcurlFile(state, file); }, "MB/s", repetitionsGiven,
            kDefaultRepetitions, comparisons);
    }
    qdbench::runComparisons(std::move(comparisons));
    gServer = nullptr;
    return 0;
}
