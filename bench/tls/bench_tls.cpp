// Full TLS handshakes per second against one `openssl s_server -tls1_2` on 127.0.0.1:
//   BM_LinkConnectionHandshake  this library's connection (CBareConn) driven over a blocking socket,
//                               with its whole check of the server: the chain against the embedded
//                               roots and against the system's store, and the host name;
//   BM_OpensslSTimeNew          `openssl s_time -new` (a new session per connection, no checks),
//                               for the same number of seconds.
// Both ask for the same cipher suite and the same group for the ephemeral keys (P-256; s_time gets it
// through an OpenSSL configuration file of its own); the server presents a leaf and an intermediate
// with RSA-2048 keys. The run ends with the ratio of the two rates.
//
//   bench_tls [--seconds=<n>] [Google Benchmark flags]     (n: seconds per measurement, default 5)
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

int gSeconds = 5;
qdtest::OpensslTlsServer* gServer = nullptr;
std::shared_ptr<IBareConnMgr> gManager;
double gLinkRate = 0;
double gOpensslRate = 0;

void BM_LinkConnectionHandshake(benchmark::State& state) {
    const QDString host("server.test");
    int64_t handshakes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        linksec::testing::TlsSocketDriver driver;
        std::shared_ptr<linksec::IConnection> connection;
        if (!driver.connect(gServer->port()) ||
            gManager->createConnection(QDMemBlock(), host, connection).getCode() != 2000) {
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
    gLinkRate = static_cast<double>(handshakes) / elapsed;
}

// A file with a text, removed when it goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const char* text) {
        const int fd = mkstemp(_path);
        _written = fd >= 0 && write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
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

// "<n> connections in <user>s; ..." of s_time: the number of connections made.
long connectionsOf(const std::string& output) {
    const char* marker = " connections in ";
    const size_t at = output.find(marker);
    if (at == std::string::npos) {
        return -1;
    }
    size_t start = at;
    while (start > 0 && output[start - 1] >= '0' && output[start - 1] <= '9') {
        --start;
    }
    return std::strtol(output.c_str() + start, nullptr, 10);
}

void BM_OpensslSTimeNew(benchmark::State& state) {
    const TemporaryFile configuration(kSTimeConfiguration);
    if (!configuration.isWritten()) {
        state.SkipWithError("cannot write the s_time configuration");
    }
    for (auto _ : state) {
        qdtest::OpensslProcess sTime;
        const auto started = std::chrono::steady_clock::now();
        // Only the child reads it; no other thread of this program looks at the environment.
        setenv("OPENSSL_CONF", configuration.path(), 1);
        const bool running =
            sTime.start({"s_time", "-connect", "127.0.0.1:" + std::to_string(gServer->port()), "-new",
                         "-tls1_2", "-cipher", kCipher, "-time", std::to_string(gSeconds)});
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
        gOpensslRate = static_cast<double>(connections) / elapsed;
        state.counters["handshakes_per_second"] = gOpensslRate;
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            gSeconds = std::max(1, std::atoi(argv[i] + 10));
        }
    }
    benchmark::Initialize(&argc, argv);

    // The system's store trusts the test root as well, as it trusts a public server's root.
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    if (!qdtest::useAsSystemTrustStore({certs.root.get()})) {
        std::fprintf(stderr, "bench_tls: cannot set up the system's trust store\n");
        return 1;
    }
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const std::string rootPem = certs.root->pem();
    if (CBareConnMgr::create(2, QDMemBlock(), QDMemBlock(rootPem.data(), rootPem.size()), false, true,
                             gManager)
            .getCode() != 2000) {
        std::fprintf(stderr, "bench_tls: no context manager\n");
        return 1;
    }
    qdtest::OpensslTlsServer server;
    if (!server.start(*certs.leaf, {certs.intermediate.get()}, {"-tls1_2"})) {
        std::fprintf(stderr, "bench_tls: s_server does not start:\n%s\n", server.process().output().c_str());
        return 1;
    }
    gServer = &server;

    benchmark::RegisterBenchmark("BM_LinkConnectionHandshake", BM_LinkConnectionHandshake)
        ->MinTime(gSeconds)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_OpensslSTimeNew", BM_OpensslSTimeNew)->Iterations(1)->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gLinkRate > 0 && gOpensslRate > 0) {
        std::printf("handshakes per second: link %.1f, openssl s_time %.1f, ratio %.2f\n", gLinkRate,
                    gOpensslRate, gLinkRate / gOpensslRate);
    }
    gServer = nullptr;
    gManager.reset();
    return 0;
}
