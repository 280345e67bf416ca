// Sequential GET requests over one kept-alive loopback connection to nginx, the HTTP engine side by
// side with libcurl in the same run:
//
// - Engine: the benchmark thread drives a JScheduler; one connected JSocket (never waiting,
//   TCP_NODELAY) is handed by a JSocketSimpleManager to one JSimpleHttpDataCoordinator with the
//   HTTP/1.1 policy, started again for every request (jhttp's JHttpGetClient). Its body listener
//   reads each body into a reused buffer until readBody gives fewer bytes than asked.
// - libcurl: one easy handle reused for every request, so it keeps its connection; its write
//   callback counts the bytes.
// - Floor: bench/support's FloorClient over plain TCP, the least a client that waits for its
//   socket must do (one send, then poll and recv on a blocking socket). For the small file its
//   ratio against libcurl bounds what the machine allows; for the 1 MiB file its poll before every
//   read is more than a reader that drains the socket needs.
//
// All three take the body in pieces of at most 64 KiB and send the same request head fields
// ("Host" and "Accept: */*"). nginx (one worker, no access log, sendfile) runs as a child of this
// program from a temporary folder and serves a small file and a 1 MiB file; every response must be
// a 200 with the whole file, or the benchmark stops with an error. One untimed request opens the
// connection before the timed ones. An iteration is one request; "requests/s" and "MB/s" (10^6
// bytes) are rates over wall time. The run ends with the medians of the repetitions and the ratios
// engine / libcurl, floor / libcurl and engine / floor.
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
#include "bench/support/CurlClient.h"
#include "bench/support/EngineGet.h"
#include "bench/support/FetchLoop.h"
#include "bench/support/FloorClient.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketAddress.h"
#include "tests/support/NginxProcess.h"

namespace {

namespace jhttp = sockets::jhttp;
namespace jsched = sockets::jscheduler;

constexpr char kUsage[] =
    "bench_http [Google Benchmark flags]\n"
    "  Sequential GETs of a small and a 1 MiB file over one kept-alive loopback connection to nginx\n"
    "  (started by this program): the HTTP engine against libcurl and against the floor (the least a\n"
    "  client can do). Runs 5 repetitions unless --benchmark_repetitions says otherwise; ends with\n"
    "  the medians' ratios.\n";

constexpr uint64_t kSmallSize = 384;          // a few hundred bytes
constexpr uint64_t kLargeSize = 1024 * 1024;  // 1 MiB
constexpr uint32_t kPatienceMs = 10000;       // connect, exchange and inactivity limit
constexpr int kDefaultRepetitions = 5;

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

// ---- Engine ----

// One connection and one data coordinator on a scheduler driven by the caller's thread; fetch runs
// one exchange to its end.
class EngineClient {
public:
    EngineClient() : client_(false) {}

    // Connects to nginx and prepares the coordinator for GET path; false with failure() set when
    // it cannot.
    bool open(uint16_t port, const std::string& path) {
        path_ = path;
        socket_ = std::make_shared<jsched::JSocket>();
        QDResult done = socket_->createIPv4(true);
        if (!done._isQDResultError()) {
            done = socket_->connect(jsched::JSocketAddress(htonl(INADDR_LOOPBACK), port), kPatienceMs);
        }
        if (!done._isQDResultError()) {
            done = client_.open(socket_, gSetting->host);
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
            return false;
        }
        socket_->setOption(jsched::JSocket::eNoDelay, 1);
        // Poll mode: a read or write that cannot proceed answers 2024 at once.
        socket_->setOption(jsched::JSocket::eIoTimeout, -1);
        return true;
    }

    // One GET of the path: true when the answer is a 200 with expected body bytes; otherwise false
    // with failure() set.
    bool fetch(uint64_t expected) {
        failure_ = qdbench::engineGet(client_, scheduler_, path_.c_str(), expected);
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    jsched::JScheduler scheduler_;
    jsched::JSocketPtr socket_;
    jhttp::JHttpGetClient client_;  // counts the bodies without keeping them
    std::string path_;
    std::string failure_;  // why the last call failed; empty when it did not
};

void BM_Engine(benchmark::State& state, const ServedFile& file) {
    EngineClient client;
    qdbench::fetchRepeatedly(state, client, client.open(gSetting->server.port(), pathOf(file)), file.size);
}

// ---- Floor ----

void BM_Floor(benchmark::State& state, const ServedFile& file) {
    qdbench::FloorClient<qdbench::FloorPlain> client;
    const bool opened = client.open(gSetting->host, pathOf(file), gSetting->server.port());
    qdbench::fetchRepeatedly(state, client, opened, file.size);
}

// ---- libcurl ----

void BM_Libcurl(benchmark::State& state, const ServedFile& file) {
    qdbench::CurlClient client;
    qdbench::fetchRepeatedly(state, client, client.open("http://" + gSetting->host + pathOf(file)),
                             file.size);
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    qdbench::CurlLibrary curl;
    if (!qdbench::initialize(&argc, argv, kUsage) || !curl.start("bench_http")) {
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
        const std::string libcurl = std::string("BM_Libcurl/") + file.label;
        const std::string floor = std::string("BM_Floor/") + file.label;
        qdbench::registerComparison(
            engine, [&file](benchmark::State& state) { BM_Engine(state, file); }, libcurl,
            [&file](benchmark::State& state) { BM_Libcurl(state, file); }, file.rate, repetitionsGiven,
            kDefaultRepetitions, comparisons);
        qdbench::registerMeasured(
            floor, [&file](benchmark::State& state) { BM_Floor(state, file); }, repetitionsGiven,
            kDefaultRepetitions);
        comparisons.push_back({floor + "/real_time", libcurl + "/real_time", file.rate});
        comparisons.push_back({engine + "/real_time", floor + "/real_time", file.rate});
    }
    qdbench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    gSetting = nullptr;
    return 0;
}
