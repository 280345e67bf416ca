// Test helper: a JSimpleHttpCoordinator that connects through a JSocketConnectManager to a
// ScriptedHttpPeer on its own loopback address, its scheduler run on the test thread. For test programs only.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jhttp/testing/JHttpRecordingListener.h"
#include "sockets/jscheduler/IAddressSource.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jhttp {

// The address source of a peer: its loopback address, answered inside resolve.
class JPeerAddressSource : public jscheduler::IAddressSource {
public:
    explicit JPeerAddressSource(const peers::ScriptedHttpPeer& peer) : address_(htonl(peer.address())) {}

    void resolve(jscheduler::IScheduler* /*scheduler*/,
                 const std::weak_ptr<jscheduler::IAddressTarget>& target) override {
        if (const std::shared_ptr<jscheduler::IAddressTarget> party = target.lock()) {
            party->handleIpv4Address(address_);
        }
    }
    void cancel() override {}

private:
    jscheduler::IPV4 address_;  // network order
};

// Sockets in poll mode, as the connection layer uses them, with an optional send buffer size.
class JPollModeSocketCreator : public jscheduler::IJSocketCreator {
public:
    explicit JPollModeSocketCreator(int sendBuffer = 0) : sendBuffer_(sendBuffer) {}

    jscheduler::JSocketPtr createSocket(int family) override {
        auto socket = std::make_shared<jscheduler::JSocket>();
        if (socket->create(family, true)._isQDResultError()) {
            return nullptr;
        }
        socket->setOption(jscheduler::JSocket::eIoTimeout, static_cast<int>(jscheduler::JSocket::kNoWait));
        if (sendBuffer_ != 0) {
            socket->setOption(jscheduler::JSocket::eSendBuffer, sendBuffer_);
        }
        return socket;
    }

private:
    int sendBuffer_;  // bytes; 0: the system's choice
};

class JHttpPeerExchange {
public:
    // A "GET /" request without policy, no time-outs. The scheduler's timed tasks follow clock
    // (null: the uptime clock); sendBuffer sizes the client's send buffer (0: the system's choice).
    explicit JHttpPeerExchange(std::vector<peers::PeerScript> scripts,
                               jscheduler::ISchedulerClockPtr clock = nullptr, int sendBuffer = 0)
        : scheduler_(std::move(clock)), peer_(std::move(scripts)) {
        EXPECT_NE(0, peer_.port());
        std::shared_ptr<jscheduler::ISocketConnectManager> manager;
        EXPECT_EQ(QDError::eNoError, jscheduler::JSocketConnectManager::create(manager).getCode());
        auto& connectManager = static_cast<jscheduler::JSocketConnectManager&>(*manager);
        connectManager.setSocketCreator(std::make_shared<JPollModeSocketCreator>(sendBuffer));
        manager->setTarget(std::make_shared<JPeerAddressSource>(peer_), peer_.port());
        manager_ = manager;
        EXPECT_EQ(QDError::eNoError, JSimpleHttpCoordinator::create(coordinator_).getCode());
        coordinator_->setSocketManager(manager_);
        coordinator_->setListener(&listener_);
        coordinator_->getRequest().setMethod("GET");
        coordinator_->getRequest().setUri("/");
    }
    ~JHttpPeerExchange() {
        // The stages and the manager withdraw from the scheduler as they go, so they go first.
        coordinator_.reset();
        manager_.reset();
    }

    jscheduler::JScheduler& scheduler() { return scheduler_; }
    peers::ScriptedHttpPeer& peer() { return peer_; }
    const jscheduler::ISocketConnectManagerPtr& manager() const { return manager_; }
    JSimpleHttpCoordinator& coordinator() { return *coordinator_; }
    JHttpRecordingListener& listener() { return listener_; }

    void start(uint32_t timeoutMs = 0xFFFFFFFF) { coordinator_->start(&scheduler_, timeoutMs); }
    void runUntilTold() { sockets::jhttp::runUntilTold(scheduler_, listener_); }
    // Runs passes until the peer has received a request head on its first connection.
    void runUntilRequestReceived() {
        constexpr int kPatiencePasses = 2000;
        for (int pass = 0; pass < kPatiencePasses && peer_.requestHeads(0).empty(); ++pass) {
            scheduler_.runOnce(10);
        }
        ASSERT_FALSE(peer_.requestHeads(0).empty()) << "the request never arrived";
    }
    // A few more passes, for anything that would tell the listener late.
    void runPasses(int count) {
        for (int pass = 0; pass < count; ++pass) {
            scheduler_.runOnce(1);
        }
    }

private:
    jscheduler::JScheduler scheduler_;  // first: the others withdraw from it as they go
    peers::ScriptedHttpPeer peer_;
    jscheduler::ISocketConnectManagerPtr manager_;
    JHttpRecordingListener listener_;
    JSimpleHttpCoordinatorPtr coordinator_;
};

}  // namespace sockets::jhttp
