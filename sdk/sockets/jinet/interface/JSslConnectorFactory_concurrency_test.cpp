// One installed TLS connector factory serving plans on several scheduler threads at once, as the
// schedulers of the HTTP sessions and of connection detection share it.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

// The host name the scripted resolver answers for, used both for connecting and as the TLS and
// HTTP host.
constexpr char kHost[] = "server.test";
constexpr int kThreads = 4;
// 4 threads × 5 connections gives 20 TLS connections through the one factory.
constexpr int kConnectionsPerThread = 5;

TEST(JSslConnectorFactoryConcurrency, PlansOnSeveralSchedulerThreadsShareOneFactory) {
    // Trusts the test root before the TLS services are installed.
    linksec::testing::trustTestRootInSystemStore();
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    jscheduler::JScriptedResolver resolver;
    // Every resolution of the shared target yields the loopback server.
    resolver.answer({{AF_INET, "127.0.0.1"}});
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    qdtest::NginxProcess server;
    // The server serves page.txt with body "page" over TLS with the leaf and intermediate
    // certificates. On failure its output is printed.
    ASSERT_TRUE(server.start({{"page.txt", "page"}},
                             qdtest::NginxTls{certs.leaf.get(), {certs.intermediate.get()}, ""}))
        << server.process().output();
    JInetInstance instance;
    std::shared_ptr<JInetConfig> config;
    ASSERT_EQ(testing::installTlsServices(instance, config).getCode(), 2000u);
    // Shared by all threads. The port is 0 here because each connect passes the server's port.
    const auto target =
        std::make_shared<JAddress>(config->getAddressResolver(), QDString(kHost), 0, jscheduler::IPV6{});

    // Each thread drives a scheduler of its own; the factory, its context manager, the configuration
    // and the target address are shared.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            jscheduler::JScheduler scheduler;
            testing::JTlsPlan plan(*config);
            // A thread stops at its first failure and keeps that message.
            for (int connection = 0; connection < kConnectionsPerThread && failures[index].empty();
                 ++connection) {
                const jscheduler::JSocketPtr socket =
                    plan.connect(scheduler, target, server.port(), QDString(kHost), QDMemBlock());
                jhttp::JHttpGetClient client;
                if (socket == nullptr) {
                    failures[index] = plan.failure();
                } else if (client.open(socket, kHost)._isQDResultError() ||
                           !client.get(scheduler, "/page.txt")) {
                    failures[index] = client.failure();
                } else if (client.body() != "page") {
                    failures[index] = "body " + client.body();
                }
            }
            // Empties OpenSSL's error queue for this thread before the thread ends.
            ERR_clear_error();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_EQ(failures[index], "") << "thread " << index;
    }
}

}  // namespace
}  // namespace sockets::jinet
