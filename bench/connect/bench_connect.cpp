// New TLS connections per second to nginx over TLS 1.2 (ECDHE-RSA-AES128-GCM-SHA256, P-256, a
// leaf and an intermediate with RSA-2048 keys) on 127.0.0.1, the connection core side by side with
// libcurl in the same run; each iteration opens one connection, completes the handshake with the
// whole check of the server, and closes it:
//
// - Engine: a network instance made through the entry points, holding the configuration, the
//   address resolver and the TLS connector factory (JSslInstaller: the embedded roots, with the
//   test root as the system's trust anchor, both consulted, and the host name checked), filled by
//   JHttpsInstallerExplicitSpec with a direct HTTPS spec to the server's port. Its HTTPS socket
//   provider for 127.0.0.1 named "server.test" is asked for each connection on a JScheduler the
//   benchmark's thread drives: the binder acquires the connection spec from the explicit connection-spec
//   provider, the connect coordinator runs the plan the HTTPS protocol compiles (direct stage, TLS stage),
//   and the client hears of the connected socket, which it closes. The engine keeps no TLS sessions.
// - libcurl: one easy handle with CURLOPT_CONNECT_ONLY, TLS 1.2 only with the same cipher suite and
//   group, the test root as its CA file, "server.test" resolved to 127.0.0.1, a fresh connection
//   for every perform, no reuse and its session cache off.
//
// So neither side resumes a session. `bench/https` measures the same handshakes through a
// hand-built plan; the difference between the two is the cost of providers, binders and
// coordinators. nginx (one worker, no access log) runs as a child of this program from a temporary
// folder. "connections/s" is a rate over wall time. The run ends with the medians of the
// repetitions and the engine's rate against libcurl's.
#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "bench/support/CurlClient.h"
#include "bench/support/NginxTlsPeer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jscheduler/JScheduler.h"

namespace {

namespace jinet = sockets::jinet;
namespace jsched = sockets::jscheduler;

constexpr char kUsage[] =
    "bench_connect [Google Benchmark flags]\n"
    "  New TLS 1.2 connections to nginx (started by this program): the HTTPS socket provider of a\n"
    "  network instance filled by the explicit HTTPS installer against libcurl's CONNECT_ONLY.\n"
    "  Runs 5 repetitions unless --benchmark_repetitions says otherwise; ends with the medians'\n"
    "  ratio (engine / libcurl).\n";

constexpr int kDefaultRepetitions = 5;
constexpr uint32_t kTimeoutMs = 10000;  // a connection's; only a broken run comes near it

// What the benchmarks share: the server and the network instance (its id; 0 while there is none).
struct Setting {
    qdbench::NginxTlsPeer server;
    int32_t instance = 0;
};

Setting* gSetting = nullptr;

// Connects once outside the measurement, then once per iteration: the rate "connections/s", or
// the first failure's reason (connect answers empty on success) ending the run.
void connectRepeatedly(benchmark::State& state, const std::function<std::string()>& connect) {
    std::string failure = connect();
    uint64_t connections = 0;
    for (auto _ : state) {
        if (!failure.empty()) {
            break;
        }
        failure = connect();
        ++connections;
    }
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["connections/s"] =
        benchmark::Counter(static_cast<double>(connections), benchmark::Counter::kIsRate);
}

// ---- Engine ----

// The instance's HTTPS socket provider on a scheduler the benchmark's thread drives.
class EngineConnector {
public:
    EngineConnector() {
        const QDResult made = jinet::JInetInterface::createHttpsSocketProvider(
            gSetting->instance, {"127.0.0.1"}, {qdbench::kTlsHost}, {gSetting->server.port()}, provider_);
        if (made._isQDResultError()) {
            failure_ = made.getText();
        }
    }

    // One connection, closed once connected: empty, or why it failed.
    std::string connect() {
        if (provider_ == nullptr) {
            return failure_;
        }
        const auto listener = std::make_shared<jinet::testing::JRecordingConnectListener>();
        jinet::ISocketConnectorPtr connector;
        const QDResult started = provider_->connectToServer(&scheduler_, kTimeoutMs, listener, connector, -1);
        if (started._isQDResultError()) {
            return started.getText();
        }
        while (listener->events.empty()) {
            scheduler_.runOnce(kTimeoutMs);
        }
        if (listener->socket == nullptr) {
            return listener->events.front();
        }
        listener->socket->close();
        return {};
    }

private:
    jsched::JScheduler scheduler_;
    jinet::IHttpsSocketProviderPtr provider_;
    std::string failure_;  // why there is no provider
};

void BM_Engine(benchmark::State& state) {
    EngineConnector connector;
    connectRepeatedly(state, [&connector] { return connector.connect(); });
}

// ---- libcurl ----

void BM_Libcurl(benchmark::State& state) {
    qdbench::CurlClient client;
    qdbench::CurlTlsOptions options;
    CURL* const easy = client.handle();
    const bool opened = client.open(gSetting->server.url("/")) &&
                        client.check(options.apply(easy, gSetting->server, true)) &&
                        client.check(curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L));
    connectRepeatedly(state, [&]() -> std::string {
        if (!opened) {
            return client.failure();
        }
        const CURLcode done = curl_easy_perform(easy);
        if (done != CURLE_OK) {
            return curl_easy_strerror(done);
        }
        long connects = 0;
        (void)curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        return connects == 1 ? "" : "no new connection";
    });
}

// Sets up everything the benchmarks share; false, with a note, when something cannot be had.
bool prepare(Setting& setting) {
    if (!setting.server.start("bench_connect", {{"index.html", "connect\n"}})) {
        return false;
    }
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    jinet::JInetInterface::createInstanceWithNewId(setting.instance);
    const auto instance =
        std::dynamic_pointer_cast<jinet::JInetInstance>(jinet::JInetInterface::getInstance(setting.instance));
    std::shared_ptr<jinet::JInetConfig> config;
    QDResult installed = instance != nullptr ? jinet::testing::installTlsServices(*instance, config)
                                             : QDResult(QDError::eNotFound, "no instance");
    if (!installed._isQDResultError()) {
        const auto spec = std::make_shared<jinet::ConnectionSpec>();
        spec->type = jinet::eConnectionDirect;
        spec->protocol = jinet::eProtocolHttps;
        spec->port = setting.server.port();
        installed = jinet::JInetInterface::installService(
            setting.instance, jinet::JInetInterface::createHttpsInstallerExplicitSpec(spec));
    }
    if (installed._isQDResultError()) {
        std::fprintf(stderr, "bench_connect: the instance cannot be filled:\n%s\n", installed.getText());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    qdbench::CurlLibrary curl;
    if (!qdbench::initialize(&argc, argv, kUsage) || !curl.start("bench_connect")) {
        return 1;
    }
    jinet::JInetInterface::initialize();
    Setting setting;
    const bool prepared = prepare(setting);
    if (prepared) {
        gSetting = &setting;
        std::vector<qdbench::Comparison> comparisons;
        qdbench::registerComparison("BM_Engine", BM_Engine, "BM_Libcurl", BM_Libcurl, "connections/s",
                                    repetitionsGiven, kDefaultRepetitions, comparisons);
        qdbench::runComparisons(std::move(comparisons));
        gSetting = nullptr;
    }
    jinet::JInetInterface::destroyInstance(setting.instance);
    jinet::JInetInterface::shutdown();
    return prepared ? 0 : 1;
}
