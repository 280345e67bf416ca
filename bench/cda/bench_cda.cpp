// What connection detection costs a client: the time from acquireSpec on a fresh CDA provider for
// HTTPS to the connection spec arriving at the client, beside one plain TLS connect to the same server, in
// the same run:
//
// - BM_PlainConnect: a JConnectDirector connects by a direct spec to 127.0.0.2:443 (the HTTPS
//   protocol's plan: a direct stage, then the installed TLS factory's stage with its whole check of
//   the server); timed from connect to the connected socket. Each sample follows the pause that
//   comes between two CDA samples (a store over fresh settings ending, which waits for its writer
//   thread), so that both kinds start from the same idle machine.
// - BM_CdaFull: a new provider over empty settings (a new settings folder for every sample, so no
//   last good spec) starts, and a client asks at once: the CDA Startup finds nothing and a FULL CDA
//   detects and verifies the direct connection spec; timed from acquireSpec to the connection spec's arrival.
// - BM_CdaStartup: the same with a last-good entry for the server in the settings: the CDA Startup
//   verifies it and publishes it without a search.
//
// The target is the address 127.0.0.2 without a host name, so the server's certificate (RSA-2048, with
// an intermediate, served by `openssl s_server -tls1_2`) is one below the service domain, which the
// TLS check accepts for such targets. No proxy of the machine is consulted.
// A publication stores the connection spec as the protocol's last good one before it signals the client;
// the store writes it to the settings file behind, so the file's synced transaction is no part of a
// sample (the store's end, after the sample, waits for it). Each benchmark
// takes 50 samples, one per iteration, and reports their median as "median_ms"; the run ends with
// the medians' ratios to the plain connect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/cda/JConnSpecProviderCda.h"
#include "sockets/jinet/cda/testing/JRecordingSpecClient.h"
#include "sockets/jinet/connect/JConnectDirector.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace {

namespace jinet = sockets::jinet;
namespace jsched = sockets::jscheduler;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "bench_cda [Google Benchmark flags]\n"
    "  From acquireSpec on a fresh CDA provider to the connection spec at the client, by a FULL CDA\n"
    "  and by the CDA Startup's last good connection spec, beside one plain TLS connect to the same\n"
    "  openssl s_server; ends with the ratios of the medians (ours / plain connect).\n";
constexpr uint16_t kPort = 443;
constexpr int kSamples = 50;
// Longer than any sane sample: a run that takes this long has failed.
constexpr auto kSampleLimit = std::chrono::seconds(60);

// What the benchmarks share.
struct Setting {
    qdtest::FixedPortLock portLock;
    jinet::testing::JNoMachineProxies noMachineProxies;
    qdtest::OpensslTlsServer server;
    jinet::JInetInstance instance;
    std::shared_ptr<jinet::JInetConfig> config;
    std::shared_ptr<const qdtest::TestCertificate> leaf;
};

Setting* gSetting = nullptr;

jinet::JAddressPtr target() {
    return std::make_shared<jinet::JAddress>(gSetting->config->getAddressResolver(), QDString(), 0x0200007F,
                                             jsched::IPV6{});
}

jinet::JConnectionSpecPtr directSpec() {
    auto spec = std::make_shared<jinet::JConnectionSpec>();
    spec->type = jinet::eConnectionDirect;
    spec->protocol = jinet::eProtocolHttps;
    spec->port = kPort;
    return spec;
}

// The samples of one benchmark, reported as their median.
class Samples {
public:
    explicit Samples(benchmark::State& state) : state_(state) {}
    ~Samples() {
        if (!values_.empty()) {
            std::sort(values_.begin(), values_.end());
            state_.counters["median_ms"] = values_[values_.size() / 2];
        }
    }

    void add(Clock::duration elapsed) {
        values_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        state_.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }

private:
    benchmark::State& state_;
    std::vector<double> values_;
};

class ConnectOutcome : public jinet::IConnectorListener {
public:
    void handleConnected(uint32_t /*index*/, const jsched::JSocketPtr& connected) override {
        socket = connected;
    }
    void handleConnectFailed(uint32_t /*index*/, const QDResult& /*cause*/) override { ended = true; }
    void handleConnectCancelled(uint32_t /*index*/) override { ended = true; }
    void handleConnectTimeout(uint32_t /*index*/) override { ended = true; }

    jsched::JSocketPtr socket;
    bool ended = false;
};

// Ends a store over fresh settings, as each CDA sample's setting up and ending does before the next:
// its end waits for the store's writer thread, so every sample, plain or CDA, starts after the same
// pause rather than the plain connects running back to back on a machine the samples before kept warm.
void pauseAsBetweenCdaSamples() {
    const jinet::testing::JTempSettings settings;
    jinet::JConnectionSpecStore store;
    store.setConfig(gSetting->config.get());
}

void BM_PlainConnect(benchmark::State& state) {
    Samples samples(state);
    jsched::JScheduler scheduler;
    jinet::JInetProtocolHttps https;
    for (auto _ : state) {
        pauseAsBetweenCdaSamples();
        jinet::JConnectDirectorPtr director;
        if (jinet::JConnectDirector::create(director)._isQDResultError()) {
            state.SkipWithError("no connect director");
            break;
        }
        ConnectOutcome outcome;
        director->init(target(), 0, nullptr);
        director->setConfig(gSetting->config.get());
        director->setSpecCompiler(&https);
        director->setListener(&outcome);
        director->setSpec(directSpec(), nullptr);
        director->setSocketCreator(gSetting->config->createTcpSocketCreator(false));
        const Clock::time_point start = Clock::now();
        director->connect(&scheduler, 20000);
        while (outcome.socket == nullptr && !outcome.ended && Clock::now() - start < kSampleLimit) {
            scheduler.runOnce(1);
        }
        if (outcome.socket == nullptr) {
            state.SkipWithError("the plain connect failed");
            break;
        }
        samples.add(Clock::now() - start);
        outcome.socket->close();
    }
}

// One fresh provider over fresh settings, with the last good spec in them when asked: the time from
// acquireSpec to the connection spec's arrival; negative when none came.
Clock::duration acquireFromFreshProvider(bool withLastGood) {
    const jinet::testing::JTempSettings settings;
    if (withLastGood) {
        // Written by an earlier store, as by an earlier run: its end writes the entry to the file.
        jinet::JConnectionSpecStore earlier;
        earlier.setConfig(gSetting->config.get());
        earlier.writeLastGoodSpec(jinet::JPersistSpec(*directSpec()));
    }
    const auto store = std::make_shared<jinet::JConnectionSpecStore>();
    store->setConfig(gSetting->config.get());
    jinet::JConnSpecProviderCdaPtr provider;
    if (jinet::JConnSpecProviderCda::create(std::make_shared<jinet::JInetProtocolHttps>(), provider)
            ._isQDResultError()) {
        return Clock::duration(-1);
    }
    provider->setConfig(gSetting->config.get());
    provider->setSpecStore(store.get());
    provider->setAuthProvider(nullptr);
    provider->setPorts({kPort});
    provider->addTargetAddresses({target()});
    provider->start();

    jsched::JScheduler scheduler;
    const auto client = std::make_shared<jinet::testing::JRecordingSpecClient>();
    const Clock::time_point start = Clock::now();
    provider->acquireSpec(&scheduler, client);
    while (client->deliveries->count() == 0 && Clock::now() - start < kSampleLimit) {
        scheduler.runOnce(1);
    }
    const Clock::duration elapsed = Clock::now() - start;
    provider->stop();
    return client->deliveries->count() == 1 ? elapsed : Clock::duration(-1);
}

void BM_Cda(benchmark::State& state, bool withLastGood) {
    Samples samples(state);
    for (auto _ : state) {
        const Clock::duration elapsed = acquireFromFreshProvider(withLastGood);
        if (elapsed < Clock::duration::zero()) {
            state.SkipWithError("no spec arrived");
            break;
        }
        samples.add(elapsed);
    }
}

// Sets up everything the benchmarks share; false, with a note, when something cannot be had.
bool prepare(Setting& setting) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    if (!qdtest::useAsSystemTrustStore({certs.root.get()})) {
        std::fprintf(stderr, "bench_cda: cannot set up the system's trust store\n");
        return false;
    }
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const QDResult installed = jinet::testing::installTlsServices(setting.instance, setting.config);
    if (installed._isQDResultError() ||
        setting.config->setPersistentStorage(std::make_shared<jinet::JInetPersistentRegistryStorage>())
            ._isQDResultError() ||
        setting.config->setProductConfig(jinet::testing::JTempSettings::product(1))._isQDResultError()) {
        std::fprintf(stderr, "bench_cda: the network services cannot be installed\n");
        return false;
    }
    const std::string serviceName =
        std::string("cda") + linksec::stream::openssl::CBareConnMgr::kServiceDomainSuffix;
    setting.leaf = qdtest::TestCertificate::issue(qdtest::CertificateSpec{serviceName, {serviceName}},
                                                  certs.leafKey, certs.intermediate.get());
    if (!setting.server.start(*setting.leaf, {certs.intermediate.get()}, {"-tls1_2", "-www"},
                              "127.0.0.2:443")) {
        std::fprintf(stderr, "bench_cda: openssl s_server does not start:\n%s\n",
                     setting.server.process().output().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    Setting setting;
    if (!prepare(setting)) {
        return 1;
    }
    gSetting = &setting;
    for (benchmark::internal::Benchmark* registered :
         {benchmark::RegisterBenchmark("BM_PlainConnect", BM_PlainConnect),
          benchmark::RegisterBenchmark("BM_CdaFull", [](benchmark::State& state) { BM_Cda(state, false); }),
          benchmark::RegisterBenchmark("BM_CdaStartup",
                                       [](benchmark::State& state) { BM_Cda(state, true); })}) {
        registered->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    qdbench::runComparisons({
        {"BM_CdaFull/manual_time", "BM_PlainConnect/manual_time", "median_ms"},
        {"BM_CdaStartup/manual_time", "BM_PlainConnect/manual_time", "median_ms"},
    });
    gSetting = nullptr;
    return 0;
}
