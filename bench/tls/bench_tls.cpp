// Full TLS handshakes per second against one `openssl s_server -tls1_2` on 127.0.0.1:
//   BM_LinkConnectionHandshake   this library's connection (CBareConn) driven over a blocking socket,
//                                with its whole check of the server: the chain against the embedded
//                                roots and against the system's store, and the host name;
//   BM_OpensslSTimeNew           `openssl s_time -new`: a new session per connection, no checks;
//   BM_OpensslSTimeNewVerify     the same with `-verify` against the test root: the chain checked once.
// All ask for the same cipher suite and the same group for the ephemeral keys (P-256; s_time gets it
// through an OpenSSL configuration file of its own); the server presents a leaf and an intermediate
// with RSA-2048 keys. The run ends with the rates' ratios (medians when repeated). On a busy
// machine, interleaved repetitions keep the comparison fair:
//
//   bench_tls --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "sockets/linksec/testing/TlsSocketDriver.h"
#include "tests/support/OpensslProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace {

using linksec::stream::IBareConnMgr;
using linksec::stream::openssl::CBareConnMgr;

constexpr char kUsage[] =
    "bench_tls [--seconds=<n>] [Google Benchmark flags]\n"
    "  Full TLS handshakes per second against `openssl s_server` (started by this program): this\n"
    "  library's connection beside `openssl s_time -new` (with and without -verify); ends with the\n"
    "  ratios of the rates (ours / s_time).\n"
    "  --seconds=<n>  seconds per measurement (default 5)\n";

// The suite the connection negotiates with s_server: the first of its list.
constexpr char kCipher[] = "ECDHE-RSA-AES256-GCM-SHA384";

// The configuration that makes s_time offer P-256 only, as the connection does.
constexpr char kSTimeConfiguration[] =
    "openssl_conf = default_conf\n"
    "[default_conf]\n"
    "ssl_conf = ssl_sect\n"
    "[ssl_sect]\n"
    "system_default = system_default_sect\n"
    "[system_default_sect]\n"
    "Groups = P-256\n";

// A file with a text, removed when it goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& text) {
        const int fd = mkstemp(_path);
        _written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) {
            (void)close(fd);
        }
    }
    ~TemporaryFile() { (void)unlink(_path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isWritten() const { return _written; }
    const char* path() const { return _path; }

private:
    char _path[32] = "/tmp/qd-bench-XXXXXX";
    bool _written = false;
};

// What every benchmark shares: the server, the manager, the files s_time reads and the seconds per
// measurement.
struct Setting {
    int seconds = 5;
    qdtest::OpensslTlsServer server;
    std::shared_ptr<IBareConnMgr> manager;
    std::unique_ptr<TemporaryFile> sTimeConfiguration;
    std::unique_ptr<TemporaryFile> root;
};

Setting* gSetting = nullptr;

void BM_LinkConnectionHandshake(benchmark::State& state) {
    const QDString host("server.test");
    int64_t handshakes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        linksec::testing::TlsSocketDriver driver;
        std::shared_ptr<linksec::IConnection> connection;
        if (!driver.connect(gSetting->server.port()) ||
            gSetting->manager->createConnection(QDMemBlock(), host, connection).getCode() != 2000) {
            state.SkipWithError("no connection");
            break;
        }
        QDResult done = driver.handshake(*connection);
        if (done.getCode() != 2000) {
            state.SkipWithError(done.getText());
            break;
        }
        ++handshakes;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["handshakes_per_second"] = static_cast<double>(handshakes) / elapsed;
}

// "<n> connections in <user>s; ..." of s_time: the number of connections made.
long connectionsOf(const std::string& output) {
    const size_t at = output.find(" connections in ");
    if (at == std::string::npos) {
        return -1;
    }
    size_t start = at;
    while (start > 0 && output[start - 1] >= '0' && output[start - 1] <= '9') {
        --start;
    }
    return std::strtol(output.c_str() + start, nullptr, 10);
}

void runSTime(benchmark::State& state, bool verify) {
    std::vector<std::string> arguments{
        "s_time", "-connect", "127.0.0.1:" + std::to_string(gSetting->server.port()),
        "-new",   "-tls1_2",  "-cipher",
        kCipher,  "-time",    std::to_string(gSetting->seconds)};
    if (verify) {
        arguments.insert(arguments.end(), {"-verify", "4", "-CAfile", gSetting->root->path()});
    }
    for (auto _ : state) {
        qdtest::OpensslProcess sTime;
        const auto started = std::chrono::steady_clock::now();
        // Only the child reads it; no other thread of this program looks at the environment.
        setenv("OPENSSL_CONF", gSetting->sTimeConfiguration->path(), 1);
        const bool running = sTime.start(arguments);
        unsetenv("OPENSSL_CONF");
        if (!running) {
            state.SkipWithError("s_time does not start");
            break;
        }
        const int status = sTime.wait();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const long connections = connectionsOf(sTime.output());
        if (status != 0 || connections <= 0) {
            state.SkipWithError(("s_time failed: " + sTime.output()).c_str());
            break;
        }
        state.SetIterationTime(elapsed);
        state.counters["handshakes_per_second"] = static_cast<double>(connections) / elapsed;
    }
}

void BM_OpensslSTimeNew(benchmark::State& state) {
    runSTime(state, false);
}

void BM_OpensslSTimeNewVerify(benchmark::State& state) {
    runSTime(state, true);
}

// Sets up everything the benchmarks share; false, with a note, when something cannot be had.
bool prepare(Setting& setting) {
    // The system's store trusts the test root as well, as it trusts a public server's root.
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    if (!qdtest::useAsSystemTrustStore({certs.root.get()})) {
        std::fprintf(stderr, "bench_tls: cannot set up the system's trust store\n");
        return false;
    }
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const std::string rootPem = certs.root->pem();
    if (CBareConnMgr::create(2, QDMemBlock(), QDMemBlock(rootPem.data(), rootPem.size()), false, true,
                             setting.manager)
            .getCode() != 2000) {
        std::fprintf(stderr, "bench_tls: no context manager\n");
        return false;
    }
    setting.sTimeConfiguration = std::make_unique<TemporaryFile>(kSTimeConfiguration);
    setting.root = std::make_unique<TemporaryFile>(rootPem);
    if (!setting.sTimeConfiguration->isWritten() || !setting.root->isWritten()) {
        std::fprintf(stderr, "bench_tls: cannot write the files of s_time\n");
        return false;
    }
    if (!setting.server.start(*certs.leaf, {certs.intermediate.get()}, {"-tls1_2"})) {
        std::fprintf(stderr, "bench_tls: s_server does not start:\n%s\n",
                     setting.server.process().output().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Setting setting;
    if (const auto seconds = qdbench::takeFlag(&argc, argv, "seconds")) {
        setting.seconds = std::max(1, std::atoi(seconds->c_str()));
    }
    if (!qdbench::initialize(&argc, argv, kUsage) || !prepare(setting)) {
        return 1;
    }
    gSetting = &setting;

    benchmark::RegisterBenchmark("BM_LinkConnectionHandshake", BM_LinkConnectionHandshake)
        ->MinTime(setting.seconds)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_OpensslSTimeNew", BM_OpensslSTimeNew)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("BM_OpensslSTimeNewVerify", BM_OpensslSTimeNewVerify)
        ->Iterations(1)
        ->UseManualTime();
    qdbench::ComparisonReporter reporter({
        {"BM_LinkConnectionHandshake/real_time", "BM_OpensslSTimeNew/manual_time", "handshakes_per_second"},
        {"BM_LinkConnectionHandshake/real_time", "BM_OpensslSTimeNewVerify/manual_time",
         "handshakes_per_second"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gSetting = nullptr;
    return 0;
}
