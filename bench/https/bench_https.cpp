// HTTPS GETs of a small file from nginx over TLS 1.2 (ECDHE-RSA-AES128-GCM-SHA256, P-256, a leaf
// and an intermediate with RSA-2048 keys) on 127.0.0.1, the connection core side by side with
// libcurl in the same run:
//
// - Engine: the benchmark thread drives a JScheduler. A connection is the plan a connector runs: a
//   JDirectConnectorStage to 127.0.0.1, then the stage that the installed JSslConnectorFactory
//   makes for "server.test" (the factory comes from JSslInstaller: the embedded roots, with the
//   test root as the system's trust anchor, both always consulted, and the host name checked).
//   Requests go through a JSimpleHttpDataCoordinator over a JSocketSimpleManager holding the
//   plan's socket (jhttp's JHttpGetClient), its body read into a reused buffer.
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
#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace {

namespace jinet = sockets::jinet;
namespace jsched = sockets::jscheduler;

constexpr char kUsage[] =
    "bench_https [Google Benchmark flags]\n"
    "  HTTPS GETs of a small file from nginx over TLS 1.2 (started by this program): the connection\n"
    "  core against libcurl, over one kept-alive connection and with a full handshake per request,\n"
    "  and the floor client over one kept-alive connection. Runs 5 repetitions unless\n"
    "  --benchmark_repetitions says otherwise; ends with the medians' ratios.\n";

constexpr char kPath[] = "/small.txt";
constexpr uint64_t kSmallSize = 384;  // a few hundred bytes
constexpr int kDefaultRepetitions = 5;
constexpr uint32_t kOk = 200;

// What the benchmarks share: the server and the network instance with the TLS factory.
struct Setting {
    qdbench::NginxTlsPeer server;
    jinet::JInetInstance instance;
    std::shared_ptr<jinet::JInetConfig> config;
};

Setting* gSetting = nullptr;

// ---- Engine ----

// Connections made by TLS plans on a scheduler the benchmark's thread drives; fetch runs one GET
// to its end, over the kept connection or over a new one that it closes afterwards.
class EngineClient {
public:
    explicit EngineClient(bool keepConnection)
        : keepConnection_(keepConnection),
          plan_(*gSetting->config),
          target_(std::make_shared<jinet::JAddress>(gSetting->config->getAddressResolver(), QDString(""),
                                                    jsched::kLoopbackAddress, jsched::IPV6{})),
          client_(false) {}

    // One GET: true when the answer is a 200 with expected body bytes; otherwise false with
    // failure() set.
    bool fetch(uint64_t expected) {
        failure_.clear();
        if (socket_ == nullptr && !connect()) {
            return false;
        }
        if (!client_.get(scheduler_, kPath)) {
            failure_ = client_.failure();
        } else if (client_.status() != kOk) {
            failure_ = "status " + std::to_string(client_.status());
        } else if (client_.received() != expected) {
            failure_ = std::to_string(client_.received()) + " of " + std::to_string(expected) + " body bytes";
        }
        if (!keepConnection_) {
            socket_->close();
            socket_.reset();
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    // A new TLS connection under a server identifier of its own, for the requests to follow.
    bool connect() {
        const uint64_t identifier[2] = {++connections_, 0};
        const QDMemBlock serverId(identifier, sizeof(identifier));
        socket_ = plan_.connect(scheduler_, target_, gSetting->server.port(), QDString(qdbench::kTlsHost),
                                serverId);
        if (socket_ == nullptr) {
            failure_ = plan_.failure();
            return false;
        }
        const QDResult opened = client_.open(socket_, qdbench::kTlsHost);
        if (opened._isQDResultError()) {
            failure_ = opened.getText();
            return false;
        }
        return true;
    }

    const bool keepConnection_;
    jsched::JScheduler scheduler_;
    jinet::testing::JTlsPlan plan_;
    const jinet::JAddressPtr target_;        // 127.0.0.1
    sockets::jhttp::JHttpGetClient client_;  // counts the bodies without keeping them
    jsched::JSocketPtr socket_;              // the connection of the next request; empty: none yet
    uint64_t connections_ = 0;               // connections made; each names its server identifier
    std::string failure_;                    // why the last call failed; empty when it did not
};

void BM_Engine(benchmark::State& state, bool keepConnection) {
    EngineClient client(keepConnection);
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
