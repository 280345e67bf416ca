#include "sockets/jinet/protocol/JPlanBuilder.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/platform/QD_GUID.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

// The size of the server identity the TLS connector gets when the target has none.
constexpr size_t kServerIdSize = 16;

const char* tlsKindText(JPlanBuilder::TlsKind kind) {
    return kind == JPlanBuilder::TlsKind::eImitation ? "Fake SSL" : "SSL";
}

// A fresh random identity; as far as it could be filled when the platform gives no GUID.
QDMemBlock makeServerId() {
    QD_GUID guid{};
    const QDResult created = QD_GUID::create(guid);
    if (created._isQDResultError()) {
        created.logWarning("JInet: No random server ID");
    }
    return QDMemBlock(&guid, kServerIdSize);
}

}  // namespace

JPlanBuilder::JPlanBuilder(JInetConfig* config, const JPlanTarget* target)
    : config_(config), target_(target) {}

void JPlanBuilder::buildDirectPlan() const {
    _addDirectResolveConnect(target_->address, target_->spec->port, "TCP connect");
}

void JPlanBuilder::appendSslConnector(const char* name, bool preferImitation) const {
    tlsAsked_ = true;
    const bool imitation = config_->hasFakeSslConnectorFactory();
    const bool real = config_->hasSslConnectorFactory();
    if (imitation && (preferImitation || !real)) {
        _addSslConnector(config_->getFakeSslConnectorFactory(), TlsKind::eImitation, name);
    } else if (real) {
        _addSslConnector(config_->getSslConnectorFactory(), TlsKind::eReal, name);
    } else {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "JInet: No SSL service installed!");
    }
}

QDResult JPlanBuilder::checkPlan() const {
    if (tlsAsked_ && tlsKind_ == TlsKind::eNone) {
        return QDResult(QDNetworkError::eSSLError, "No SSL service installed");
    }
    if (leftOut_ != 0) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

void JPlanBuilder::_addDirectResolveConnect(const JAddressPtr& address, uint16_t port,
                                            const char* name) const {
    const std::shared_ptr<JDirectConnectorStage> stage(
        new (std::nothrow) JDirectConnectorStage(target_->byName, target_->useIpv6, target_->strict));
    if (stage == nullptr) {
        _leaveOut("Failed to create direct connect with DNS resolution stage");
        return;
    }
    stage->setTarget(address, port);
    _addStage(stage, name);
}

void JPlanBuilder::_addDirectConnect(const JAddressPtr& address, uint16_t port, const char* name) const {
    const std::shared_ptr<JDirectConnectorStage> stage(
        new (std::nothrow) JDirectConnectorStage(false, target_->useIpv6, true));
    if (stage == nullptr) {
        _leaveOut("Failed to create direct connect stage");
        return;
    }
    stage->setTarget(address, port);
    _addStage(stage, name);
}

void JPlanBuilder::_addStage(const std::shared_ptr<JConnectorStageBase>& stage, const char* name) const {
    stage->setInetConfig(config_);
    stage->setConnectManager(manager_);
    target_->stageSubmitter->submitStage(stage, name);
}

void JPlanBuilder::_addPingStage(const std::shared_ptr<JConnectorStageBase>& stage, const char* name) const {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Add ping stage: %s", name);
    stage->setInetConfig(config_);
    stage->setConnectManager(manager_);
    const IStageSubmitterPtr& submitter =
        target_->pingSubmitter != nullptr ? target_->pingSubmitter : target_->stageSubmitter;
    submitter->submitStage(stage, name);
}

void JPlanBuilder::_addSslConnector(const ISslConnectorFactoryPtr& factory, TlsKind kind,
                                    const char* name) const {
    const QDMemBlock* serverId = target_->serverId.get();
    QDMemBlock freshId;
    if (serverId == nullptr || serverId->getSize() == 0) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JInet: Server ID not specified for SSL");
        freshId = makeServerId();
        serverId = &freshId;
    }
    JConnectorStageBasePtr stage;
    const QDResult created = factory->createConnectorStage(*serverId, target_->address->getHostName(), stage);
    if (created._isQDResultError()) {
        created.logWarning("JInet: Failed to create %s connector", tlsKindText(kind));
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JInet: Use %s connector", tlsKindText(kind));
    tlsKind_ = kind;
    _addStage(stage, name);
}

void JPlanBuilder::_leaveOut(const char* warning) const {
    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s", warning);
    ++leftOut_;
}

void JPlanBuilder::_leaveOut(const QDResult& failure, const char* warning) const {
    QDResult(failure, "Error occurred", QD_LOCATION).logWarning("%s", warning);
    ++leftOut_;
}

}  // namespace sockets::jinet
