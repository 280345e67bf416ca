// Test helper: a connection plan as the plan builder makes it: a direct stage to 127.0.0.1 (or another
// loopback address) at a port first, the given stages after it, all on one socket connect manager of their
// own, under one stage director. For test programs only; one thread.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet::testing {

class JDirectPlan {
public:
    // The plan; its sockets come from creator (a TCP creator when empty); each stage gets config
    // when it is set.
    JDirectPlan(uint16_t port, const std::vector<JConnectorStageBasePtr>& stages,
                std::shared_ptr<jscheduler::IJSocketCreator> creator = nullptr, JInetConfig* config = nullptr)
        : JDirectPlan(INADDR_LOOPBACK, port, stages, std::move(creator), config) {}
    // The same to loopbackIpv4 (host order).
    JDirectPlan(uint32_t loopbackIpv4, uint16_t port, const std::vector<JConnectorStageBasePtr>& stages,
                std::shared_ptr<jscheduler::IJSocketCreator> creator = nullptr, JInetConfig* config = nullptr)
        : runner_(JPlanRunner::make()) {
        EXPECT_EQ(jscheduler::JSocketConnectManager::create(manager_).getCode(), 2000u);
        connectManager().setSocketCreator(creator != nullptr ? creator
                                                             : std::make_shared<JTcpSocketCreator>(false));
        const auto direct = std::make_shared<JDirectConnectorStage>(false, false, false);
        direct->setTarget(std::make_shared<JAddress>(std::make_shared<JAddressResolver>(), QDString(""),
                                                     htonl(loopbackIpv4), jscheduler::IPV6{}),
                          port);
        std::vector<JConnectorStageBasePtr> all = {direct};
        all.insert(all.end(), stages.begin(), stages.end());
        for (const JConnectorStageBasePtr& stage : all) {
            stage->setInetConfig(config);
            stage->setConnectManager(manager_);
            runner_->add(stage);
        }
    }

    void start(jscheduler::IScheduler& scheduler, uint32_t timeoutMs) {
        runner_->start(scheduler, timeoutMs);
    }
    bool runUntilEnded(jscheduler::IScheduler& scheduler) { return runner_->runUntilEnded(scheduler); }

    JPlanRunner& runner() { return *runner_; }
    // The plan's socket; empty before the direct stage connected.
    jscheduler::JSocketPtr socket() const {
        return static_cast<jscheduler::JSocketConnectManager&>(*manager_).getSocket();
    }

private:
    jscheduler::JSocketConnectManager& connectManager() {
        return static_cast<jscheduler::JSocketConnectManager&>(*manager_);
    }

    std::shared_ptr<jscheduler::ISocketConnectManager> manager_;
    const std::shared_ptr<JPlanRunner> runner_;
};

}  // namespace sockets::jinet::testing
