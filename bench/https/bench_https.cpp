// HTTPS GETs of a small file from nginx over TLS 1.2 (ECDHE-RSA-AES128-GCM-SHA256, P-256, a leaf
// and an intermediate with RSA-2048 keys) on 127.0.0.1, the connection core side by side with
// libcurl in the same run:
//
// - Engine: bench/support's TlsEngineClient. The benchmark thread drives a JScheduler. A connection
//   is the plan a connector runs: a JDirectConnectorStage to 127.0.0.1, then the stage that the
//   installed JSslConnectorFactory makes for "server.test" (the factory comes from JSslInstaller:
//   the embedded roots, with the test root as the system's trust anchor, both always consulted, and
//   the host name checked). Requests go through a JSimpleHttpDataCoordinator over a
//   JSocketSimpleManager holding the plan's socket (jhttp's JHttpGetClient), its body read into a
//   reused buffer.
// - libcurl: one easy handle, TLS 1.2 only with the same cipher suite and group, the test root as
//   its CA file, "server.test" resolved to 127.0.0.1.
// - Floor (keep-alive only): bench/support's FloorClient over OpenSSL with the same version, cipher
//   suite, group, root and name check, on a blocking socket with read-ahead: one write, then poll
//   and read. Its ratio against libcurl bounds what the machine allows.
//
// Two ways to fetch, each an iteration per request:
// - keep-alive: sequential GETs over one kept-alive connection (one untimed request opens it);
// - handshake: a new connection and a full handshake for every GET. The engine gives each plan a
//   new server identifier and closes the socket after the response; libcurl opens a fresh
//   connection every time with its session cache off. Nothing resumes a session.
//
// nginx (one worker, no access log) runs as a child of this program from a temporary folder. Every
// response must be a 200 with the whole file, or the benchmark stops with an error. "requests/s" is
// a rate over wall time. The run ends with the medians of the repetitions and the ratios engine /
// libcurl, and floor / libcurl and engine / floor over a kept connection.
#include <openssl/ssl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "bench/support/CurlClient.h"
#include "bench/support/FetchLoop.h"
#include "bench/support/FloorClient.h"
#include "bench/support/NginxTlsPeer.h"
#include "bench/support/TlsEngineClient.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"

namespace {

namespace jinet = sockets::jinet;

constexpr char kUsage[] =
    "bench_https [Google Benchmark flags]\n"
    "  HTTPS GETs of a small file from nginx over TLS 1.2 (started by this program): the connection\n"
    "  core against libcurl, over one kept-alive connection and with a full handshake per request,\n"
    "  and the floor client over one kept-alive connection. Runs 5 repetitions unless\n"
    "  --benchmark_repetitions says otherwise; ends with the medians' ratios.\n";

constexpr char kPath[] = "/small.txt";
constexpr uint64_t kSmallSize = 384;  // a few hundred bytes
constexpr int kDefaultRepetitions = 5;

// What the benchmarks share: the server and the network instance with the TLS factory.
struct Setting {
    qdbench::NginxTlsPeer server;
    jinet::JInetInstance instance;
    std::shared_ptr<jinet::JInetConfig> config;
};

Setting* gSetting = nullptr;

// ---- Engine ----

void BM_Engine(benchmark::State& state, bool keepConnection) {
    qdbench::TlsEngineClient client(*gSetting->config, gSetting->server.port(), kPath, keepConnection);
    qdbench::fetchRepeatedly(state, client, true, kSmallSize);
}

// ---- Floor ----

void BM_Floor(benchmark::State& state) {
    qdbench::FloorClient<qdbench::FloorTls> client;
    const std::string& root = gSetting->server.rootFile();
    const qdbench::FloorTls::Settings settings{TLS1_2_VERSION, qdbench::kTlsCipher, qdbench::kTlsGroup,
                                               qdbench::kTlsHost, root.c_str()};
    const bool opened = client.open(qdbench::kTlsHost, kPath, gSetting->server.port(), settings);
    qdbench::fetchRepeatedly(state, client, opened, kSmallSize);
}

// ---- libcurl ----

void BM_Libcurl(benchmark::State& state, bool keepConnection) {
    qdbench::CurlClient client;
    qdbench::CurlTlsOptions options;
    client.expectKeptConnection(keepConnection);
    const bool opened = client.open(gSetting->server.url(kPath)) &&
                        client.check(options.apply(client.handle(), gSetting->server, !keepConnection));
    qdbench::fetchRepeatedly(state, client, opened, kSmallSize);
}

// Sets up everything the benchmarks share; false, with a note, when something cannot be had.
bool prepare(Setting& setting) {
    std::string content(kSmallSize, '\0');
    for (size_t index = 0; index < content.size(); ++index) {
        content[index] = static_cast<char>('a' + index % 26);
    }
    content.back() = '\n';
    if (!setting.server.start("bench_https", {{kPath + 1, content}})) {
        return false;
    }
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const QDResult installed = jinet::testing::installTlsServices(setting.instance, setting.config);
    if (installed._isQDResultError()) {
        std::fprintf(stderr, "bench_https: no TLS services:\n%s\n", installed.getText());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    qdbench::CurlLibrary curl;
    if (!qdbench::initialize(&argc, argv, kUsage) || !curl.start("bench_https")) {
        return 1;
    }
    Setting setting;
    if (!prepare(setting)) {
        return 1;
    }
    gSetting = &setting;
    std::vector<qdbench::Comparison> comparisons;
    for (const bool keep : {true, false}) {
        const std::string label = keep ? "keep-alive" : "handshake";
        qdbench::registerComparison(
            "BM_Engine/" + label, [keep](benchmark::State& state) { BM_Engine(state, keep); },
            "BM_Libcurl/" + label, [keep](benchmark::State& state) { BM_Libcurl(state, keep); }, "requests/s",
            repetitionsGiven, kDefaultRepetitions, comparisons);
    }
    const std::string floor = "BM_Floor/keep-alive";
    qdbench::registerMeasured(floor, BM_Floor, repetitionsGiven, kDefaultRepetitions);
    comparisons.push_back({floor + "/real_time", "BM_Libcurl/keep-alive/real_time", "requests/s"});
    comparisons.push_back({"BM_Engine/keep-alive/real_time", floor + "/real_time", "requests/s"});
    qdbench::runComparisons(std::move(comparisons));
    gSetting = nullptr;
    return 0;
}
