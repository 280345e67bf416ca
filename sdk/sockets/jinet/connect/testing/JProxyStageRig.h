// Test helper: one HTTP proxy stage run alone on a stage director, over a connect manager that
// connects to a ScriptedHttpPeer playing the proxy, on a scheduler the test's thread runs. For test
// programs only; one thread.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageBase.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/http/testing/JProxyPeerTesting.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet::testing {

// A target with a host name (may be empty) and a literal IPv4 address (empty text: none).
inline JAddressPtr targetAddress(const char* hostName, const char* ipv4) {
    in_addr address{};
    if (*ipv4 != '\0') {
        EXPECT_EQ(inet_pton(AF_INET, ipv4, &address), 1);
    }
    return std::make_shared<JAddress>(nullptr, QDString(hostName), address.s_addr, jscheduler::IPV6{});
}

class JProxyStageRig {
public:
    // The run's overall time-out; only a broken run comes near it.
    static constexpr uint32_t kTimeoutMs = 10000;

    explicit JProxyStageRig(std::vector<peers::PeerScript> scripts)
        : peer_(std::move(scripts)), manager_(peerManager(peer_)) {}
    ~JProxyStageRig() {
        // The stages and the manager withdraw from the scheduler as they go, so they go first.
        runner_.reset();
        manager_.reset();
    }

    // Runs stage to its end for target at port: false when it never ended.
    bool run(const std::shared_ptr<JHttpProxyConnectorStageBase>& stage, const JAddressPtr& target,
             uint16_t port) {
        stage->setInetConfig(&config_);
        stage->setConnectManager(manager_);
        stage->setTarget(target, port);
        runner_ = JPlanRunner::make();
        runner_->add(stage);
        runner_->start(scheduler_, kTimeoutMs);
        return runner_->runUntilEnded(scheduler_);
    }

    JPlanRunner& runner() { return *runner_; }
    peers::ScriptedHttpPeer& peer() { return peer_; }
    const jscheduler::ISocketConnectManagerPtr& manager() const { return manager_; }
    JInetConfig& config() { return config_; }
    // The socket the manager holds; empty when none.
    jscheduler::JSocketPtr socket() const {
        return static_cast<jscheduler::JSocketConnectManager&>(*manager_).getSocket();
    }
    // The first request head the proxy received; empty when none came.
    std::string firstRequest() {
        EXPECT_TRUE(peer_.waitDone());
        const std::vector<std::string> heads = peer_.requestHeads(0);
        return heads.empty() ? std::string() : heads[0];
    }

private:
    jscheduler::JScheduler scheduler_;  // first: the others withdraw from it as they go
    peers::ScriptedHttpPeer peer_;
    JInetConfig config_;
    jscheduler::ISocketConnectManagerPtr manager_;
    std::shared_ptr<JPlanRunner> runner_;
};

}  // namespace sockets::jinet::testing
