/*
 * Builds the CDA phase from a verify coordinator, a detect processor and a proxy discovery
 * coordinator, and wires them into a chain. Discovery writes proxies into the phase's proxy
 * collector, the collector hands them to the processor, and the processor writes candidates into
 * the base's candidate collection. Configuration, target and protocol calls fan out to the base
 * and to the parts that use them, while start and stop drive processor and discovery together.
 * Either completion saves the proxies found, but only detection's completion ends the phase
 * through the base.
 */
#include "sockets/jinet/cda/JCdaPhaseCoordinatorCDA.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"

namespace sockets::jinet {

// Each part is made in turn and the first failure returns at once with out untouched; parts
// already made are released when their local shared pointers go out of scope.
QDResult JCdaPhaseCoordinatorCDA::create(std::shared_ptr<JCdaPhaseCoordinatorCDA>& out) {
    std::shared_ptr<JVerifyCoordinator> verifyCoordinator;
    QD_RETURN_IF_ERROR(JVerifyCoordinator::create(verifyCoordinator));
    JDetectProcessorPtr processor;
    QD_RETURN_IF_ERROR(JDetectProcessor::create(processor));
    JProxyDiscoveryCoordinatorPtr discovery;
    QD_RETURN_IF_ERROR(JProxyDiscoveryCoordinator::create(discovery));
    // The nothrow form yields null instead of throwing, which becomes eNoMemory below.
    std::shared_ptr<JCdaPhaseCoordinatorCDA> phase(new (std::nothrow) JCdaPhaseCoordinatorCDA(
        CreateTag(), std::move(verifyCoordinator), std::move(processor), std::move(discovery)));
    if (phase == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(phase);
    return QDError::eNoError;
}

JCdaPhaseCoordinatorCDA::JCdaPhaseCoordinatorCDA(CreateTag /*unused*/,
                                                 std::shared_ptr<JVerifyCoordinator> verifyCoordinator,
                                                 JDetectProcessorPtr processor,
                                                 JProxyDiscoveryCoordinatorPtr discovery)
    : JCdaPhaseCoordinatorBase(std::move(verifyCoordinator)),
      processor_(std::move(processor)),
      discovery_(std::move(discovery)) {
    // Raw pointers to this phase and to its own proxyCollector_ are handed out here, so they stay
    // valid only while the phase lives.
    discovery_->setListener(this);
    discovery_->setProxyCollector(&proxyCollector_);
    processor_->setListener(this);
    processor_->setCollector(&getCandidates());
    // The processor hears from the collector directly, so proxies reach detection without passing
    // through the phase.
    proxyCollector_.setListener(processor_.get());
}

JCdaPhaseCoordinatorCDA::~JCdaPhaseCoordinatorCDA() {
    discovery_->stop();
}

void JCdaPhaseCoordinatorCDA::setSnifferCreators(const TProxySnifferCreatorList* creators) {
    discovery_->setSnifferCreators(creators);
}

void JCdaPhaseCoordinatorCDA::setScriptProcessorCreators(const TScriptProcessorCreatorList* creators) {
    discovery_->setScriptProcessorCreators(creators);
}

void JCdaPhaseCoordinatorCDA::setTargetUrl(const QDString& url) {
    discovery_->setTargetUrl(url);
}

void JCdaPhaseCoordinatorCDA::setPorts(const PortList& ports) {
    processor_->setPorts(ports);
}

// The base, the collector and the processor all receive the same configuration pointer.
void JCdaPhaseCoordinatorCDA::setConfig(JInetConfig* config) {
    JCdaPhaseCoordinatorBase::setConfig(config);
    proxyCollector_.setConfig(config);
    processor_->setConfig(config);
}

void JCdaPhaseCoordinatorCDA::setSpecStore(JConnectionSpecStore* /*store*/) {}

void JCdaPhaseCoordinatorCDA::setTarget(const JAddressPtr& target,
                                        const std::shared_ptr<QDMemBlock>& groupData) {
    processor_->setTarget(target, groupData);
    JCdaPhaseCoordinatorBase::setTarget(target, groupData);
}

void JCdaPhaseCoordinatorCDA::setProtocol(IJInetProtocol* protocol) {
    JCdaPhaseCoordinatorBase::setProtocol(protocol);
    // protocol must be non-null: its candidate generator is read without a check.
    processor_->setCandidateGenerator(protocol->getCandidateGenerator());
}

QDString JCdaPhaseCoordinatorCDA::getName() const {
    return discovery_->getDescription();
}

void JCdaPhaseCoordinatorCDA::startDetection(jscheduler::IScheduler* scheduler, uint32_t ms) {
    // The processor is bounded by ms, while discovery is bounded by the base's remaining phase
    // time.
    processor_->start(scheduler, ms);
    discovery_->start(scheduler, getPhaseRemainingTime());
}

void JCdaPhaseCoordinatorCDA::stopDetection() {
    // Discovery is stopped before the processor, the reverse of the start order.
    discovery_->stop();
    processor_->stop();
}

void JCdaPhaseCoordinatorCDA::proxyDiscoveryCompleted() {
    // The proxies are saved before the processor learns that discovery is over.
    proxyCollector_.saveProxies();
    processor_->proxyDiscoveryCompleted();
}

void JCdaPhaseCoordinatorCDA::detectCompleted() {
    // Discovery may still be running when detection ends, so it is stopped here. The proxies found
    // so far are saved, which may be a second save after proxyDiscoveryCompleted. Then the base
    // finishes the phase.
    discovery_->stop();
    proxyCollector_.saveProxies();
    detectionCompleted();
}

}  // namespace sockets::jinet
