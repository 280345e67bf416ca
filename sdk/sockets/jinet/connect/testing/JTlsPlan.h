// Test helper: a network instance with the services a TLS connection needs, and one TLS connection
// made the way a plan makes it: a direct stage to the target, then the stage of the configuration's
// TLS connector factory, both on a connect manager of their own under one stage director, on a
// scheduler that the caller's thread drives. For test programs and benchmarks only; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/address/JAddressResolverInstaller.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JSslInstaller.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet::testing {

// Installs into instance a new configuration (in config), the address resolver and the TLS
// connector factory, as the network service's bring-up does: 2000, or the first failure.
inline QDResult installTlsServices(JInetInstance& instance, std::shared_ptr<JInetConfig>& config) {
    config = std::make_shared<JInetConfig>();
    for (const IJInetServicePtr& service :
         {IJInetServicePtr(config), IJInetServicePtr(std::make_shared<JAddressResolverInstaller>()),
          IJInetServicePtr(std::make_shared<JSslInstaller>())}) {
        const QDResult installed = instance.installService(service);
        if (installed._isQDResultError()) {
            return installed;
        }
    }
    return QDError::eNoError;
}

class JTlsPlan {
public:
    // The plan's overall time-out; only a broken run comes near it.
    static constexpr uint32_t kTimeoutMs = 10000;

    // The configuration gives the socket creator and the TLS connector factory (service 122); it
    // must outlive the plan.
    explicit JTlsPlan(JInetConfig& config) : config_(config) {}

    // Connects to target at port and runs the handshake for hostName with serverId: the socket,
    // its TLS filter on top; empty with failure() saying why.
    jscheduler::JSocketPtr connect(jscheduler::IScheduler& scheduler, const JAddressPtr& target,
                                   uint16_t port, const QDString& hostName, const QDMemBlock& serverId) {
        failure_.clear();
        std::shared_ptr<jscheduler::ISocketConnectManager> manager;
        QDResult done = jscheduler::JSocketConnectManager::create(manager);
        JConnectorStageBasePtr tls;
        if (!done._isQDResultError()) {
            done = config_.getSslConnectorFactory() != nullptr
                       ? config_.getSslConnectorFactory()->createConnectorStage(serverId, hostName, tls)
                       : QDResult(QDError::eNotFound, "no TLS connector factory");
        }
        if (done._isQDResultError()) {
            failure_ = done.getText();
            return nullptr;
        }
        auto& connectManager = static_cast<jscheduler::JSocketConnectManager&>(*manager);
        connectManager.setSocketCreator(config_.createTcpSocketCreator(false));
        const auto direct = std::make_shared<JDirectConnectorStage>(false, false, false);
        direct->setTarget(target, port);
        const auto runner = JPlanRunner::make();
        for (const JConnectorStageBasePtr& stage : {JConnectorStageBasePtr(direct), tls}) {
            stage->setInetConfig(&config_);
            stage->setConnectManager(manager);
            runner->add(stage);
        }
        runner->start(scheduler, kTimeoutMs);
        if (!runner->runUntilEnded(scheduler) || runner->outcome() != JPlanRunner::eCompleted) {
            failure_ = runner->outcome() == JPlanRunner::eFailed ? runner->failure().getText()
                                                                 : "the plan did not complete";
            return nullptr;
        }
        return connectManager.getSocket();
    }

    const std::string& failure() const { return failure_; }

private:
    JInetConfig& config_;
    std::string failure_;  // why the last connect failed; empty when it did not
};

}  // namespace sockets::jinet::testing
