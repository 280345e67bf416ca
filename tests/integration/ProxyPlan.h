// Test helper for the proxy daemons' tests: a connection made the way a plan makes one through an
// HTTP proxy at 127.0.0.1: a direct stage to the proxy, then the stages the test adds (a proxy
// stage, the installed TLS factory's stage), all on one connect manager that counts the
// connections it opens, under one stage director, on a scheduler the test's thread runs. Also
// the network instance those stages need. For the integration tests only; one thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/connect/testing/JProxyStageRig.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

// The host name of the test leaves, which the TLS stage checks.
constexpr char kTlsHost[] = "server.test";

// The configuration's TCP creator, counting the sockets it makes.
class CountingSocketCreator : public sockets::jscheduler::IJSocketCreator {
public:
    explicit CountingSocketCreator(std::shared_ptr<sockets::jscheduler::IJSocketCreator> creator)
        : creator_(std::move(creator)) {}

    sockets::jscheduler::JSocketPtr createSocket(int family) override {
        ++made;
        return creator_->createSocket(family);
    }

    int made = 0;

private:
    const std::shared_ptr<sockets::jscheduler::IJSocketCreator> creator_;
};

// A network instance with the address resolver and the TLS factory, trusting the test root.
class ProxyTestNetwork {
public:
    ProxyTestNetwork() {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        EXPECT_EQ(sockets::jinet::testing::installTlsServices(instance_, config_).getCode(), 2000u);
    }

    sockets::jinet::JInetConfig& config() { return *config_; }
    sockets::jscheduler::JScheduler& scheduler() { return scheduler_; }

private:
    sockets::jscheduler::JScheduler scheduler_;
    sockets::jinet::JInetInstance instance_;
    std::shared_ptr<sockets::jinet::JInetConfig> config_;
};

class ProxyPlan {
public:
    // The plan's overall time-out; only a broken run comes near it.
    static constexpr uint32_t kTimeoutMs = 20000;

    ProxyPlan(ProxyTestNetwork& network, uint16_t proxyPort)
        : network_(network),
          creator_(std::make_shared<CountingSocketCreator>(network.config().createTcpSocketCreator(false))) {
        EXPECT_EQ(sockets::jscheduler::JSocketConnectManager::create(manager_).getCode(), 2000u);
        manager().setSocketCreator(creator_);
        const auto direct = std::make_shared<sockets::jinet::JDirectConnectorStage>(false, false, false);
        direct->setTarget(sockets::jinet::testing::targetAddress("", "127.0.0.1"), proxyPort);
        add(direct);
    }
    ~ProxyPlan() {
        // The stages and the manager withdraw from the scheduler as they go, so they go first.
        runner_.reset();
        manager_.reset();
    }

    // Gives stage the configuration and the plan's manager and appends it.
    void add(const sockets::jinet::JConnectorStageBasePtr& stage) {
        stage->setInetConfig(&network_.config());
        stage->setConnectManager(manager_);
        runner_->add(stage);
    }
    // Appends the TLS factory's stage for the test leaves' host name.
    void addTls() {
        sockets::jinet::JConnectorStageBasePtr tls;
        ASSERT_EQ(network_.config()
                      .getSslConnectorFactory()
                      ->createConnectorStage(QDMemBlock("server id 16 byte", 16), QDString(kTlsHost), tls)
                      .getCode(),
                  2000u);
        add(tls);
    }
    // Runs the plan to its end: false when it never ended.
    bool run() {
        runner_->start(network_.scheduler(), kTimeoutMs);
        return runner_->runUntilEnded(network_.scheduler());
    }

    sockets::jinet::testing::JPlanRunner& runner() { return *runner_; }
    // The connection the plan made; empty when none.
    sockets::jscheduler::JSocketPtr socket() { return manager().getSocket(); }
    // How many connections the plan opened.
    int connections() const { return creator_->made; }

private:
    sockets::jscheduler::JSocketConnectManager& manager() {
        return static_cast<sockets::jscheduler::JSocketConnectManager&>(*manager_);
    }

    ProxyTestNetwork& network_;
    const std::shared_ptr<CountingSocketCreator> creator_;
    sockets::jscheduler::ISocketConnectManagerPtr manager_;
    std::shared_ptr<sockets::jinet::testing::JPlanRunner> runner_ =
        sockets::jinet::testing::JPlanRunner::make();
};

}  // namespace qdtest
