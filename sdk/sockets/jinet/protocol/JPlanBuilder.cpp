/*
 * Turns a JPlanTarget into connector stages submitted through the target's submitters in the order
 * the operations are called. Each build or append operation creates its stages, and _addStage or
 * _addPingStage hands them the configuration and the socket manager before submitting. Creation or
 * allocation failures go through _leaveOut, which logs and counts them in leftOut_.
 * _addSslConnector records in tlsKind_ which TLS connector it added. checkPlan reads this mutable
 * record, so it gives a meaningful answer only after all operations have run.
 */
#include "sockets/jinet/protocol/JPlanBuilder.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/platform/QD_GUID.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttpPing.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"
#include "sockets/jinet/connect/JJediPingStage.h"
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JUdpConnectorStage.h"
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

// The JEDI ping test's rounds.
constexpr int kJediPings = 3;

// The size of the server identity the TLS connector gets when the target has none.
constexpr size_t kServerIdSize = 16;

// Only _addSslConnector calls this, always with eReal or eImitation, so eNone never reaches it.
const char* tlsKindText(JPlanBuilder::TlsKind kind) {
    return kind == JPlanBuilder::TlsKind::eImitation ? "Fake SSL" : "SSL";
}

// A fresh random identity; as far as it could be filled when the platform gives no GUID.
QDMemBlock makeServerId() {
    // Value-initialised so that a failed create still leaves defined bytes to copy; the failure is
    // only warned about and the build goes on with this identity.
    QD_GUID guid{};
    const QDResult created = QD_GUID::create(guid);
    if (created._isQDResultError()) {
        created.logWarning("JInet: No random server ID");
    }
    // Copies kServerIdSize bytes of the GUID into the block handed to the TLS factory.
    return QDMemBlock(&guid, kServerIdSize);
}

}  // namespace

JPlanBuilder::JPlanBuilder(JInetConfig* config, const JPlanTarget* target)
    : config_(config), target_(target) {}

void JPlanBuilder::buildDirectPlan() const {
    // The target's byName, useIpv6 and strict switches decide how the address is resolved, through
    // _addDirectResolveConnect.
    _addDirectResolveConnect(target_->address, target_->spec->port, "TCP connect");
}

void JPlanBuilder::buildUdpPlan() const {
    // The connect stage stays submitted even if the UDP stage below fails, and either failure only
    // raises leftOut_, so checkPlan refuses the plan.
    _addDirectConnect(target_->address, target_->spec->port, "UDP connect");
    std::shared_ptr<JUdpConnectorStage> stage;
    const QDResult created = JUdpConnectorStage::create(stage);
    if (created._isQDResultError()) {
        _leaveOut(created, "Failed to create UDP stage");
        return;
    }
    _addStage(stage, "UDP");
}

void JPlanBuilder::buildSocksProxyPlan() const {
    // Without a proxy address nothing of this plan is submitted; _makeProxyAddress has already
    // counted the failure.
    if (!_addProxyConnect()) {
        return;
    }
    const std::shared_ptr<JSocksProxyConnectorStage> stage(
        new (std::nothrow) JSocksProxyConnectorStage(target_->byName, target_->strict));
    if (stage == nullptr) {
        _leaveOut("Failed to create SOCKS stage");
        return;
    }
    // The previous stage connected to the proxy itself; this stage names the real target and port
    // to it.
    stage->setTarget(target_->address, target_->spec->port);
    _addStage(stage, "SOCKS");
}

void JPlanBuilder::buildJediHttpProxyPlan(const IAuthFactoryPtr& authenticator,
                                          jhttp::IHttpResponseListener* listener) const {
    // The tunnel uses the target's own byName and strict, unlike the transparent plan.
    if (_addProxyConnect()) {
        _addTunnel(authenticator, listener, target_->byName, target_->strict, "HTTP proxy");
    }
}

void JPlanBuilder::buildHttpHttpProxyPlan(const IAuthFactoryPtr& authenticator,
                                          jhttp::IHttpResponseListener* listener) const {
    if (!_addProxyConnect()) {
        return;
    }
    // The ping stage is also an HTTP stage, so both branches fill this one pointer and share the
    // setup below.
    JHttpProxyConnectorStageHttpPtr stage;
    // A target carrying its own request sends it, with the body going to the target's request
    // handler; otherwise a ping stands in and reports to listener.
    if (target_->httpRequest != nullptr) {
        const QDResult created = JHttpProxyConnectorStageHttp::create(stage);
        if (created._isQDResultError()) {
            _leaveOut(created, "Failed to create HTTP stage");
            return;
        }
        stage->setRequest(*target_->httpRequest);
        stage->setBodyListener(target_->requestHandler);
    } else {
        std::shared_ptr<JHttpProxyConnectorStageHttpPing> ping;
        const QDResult created = JHttpProxyConnectorStageHttpPing::create(ping);
        if (created._isQDResultError()) {
            _leaveOut(created, "Failed to create HTTP ping stage");
            return;
        }
        ping->setResponseListener(listener);
        stage = ping;
    }
    _setUpRequestStage(*stage, authenticator);
    _addStage(stage, "HTTP proxy");
}

void JPlanBuilder::buildTransparentProxyPlan(const IAuthFactoryPtr& authenticator,
                                             jhttp::IHttpResponseListener* listener) const {
    // Connects to the target's own address, not to a proxy, and the tunnel request then travels
    // over that connection.
    _addDirectResolveConnect(target_->address, kTransparentProxyPort, "TCP connect");
    // byName and strict are false here whatever the target's switches say.
    _addTunnel(authenticator, listener, false, false, "TRANSPARENT");
}

void JPlanBuilder::appendSslConnector(const char* name, bool preferImitation) const {
    // Recorded before any check, so checkPlan still fails when none of the branches below adds a
    // connector.
    tlsAsked_ = true;
    const bool imitation = config_->hasFakeSslConnectorFactory();
    const bool real = config_->hasSslConnectorFactory();
    // Imitation installed and preferred gives imitation; otherwise the real factory if installed;
    // otherwise a warning and no stage. For example, both installed with preferImitation false
    // gives the real connector.
    if (imitation && preferImitation) {
        _addSslConnector(config_->getFakeSslConnectorFactory(), TlsKind::eImitation, name);
    } else if (real) {
        _addSslConnector(config_->getSslConnectorFactory(), TlsKind::eReal, name);
    } else if (imitation) {
        // Imitation TLS has no cryptography: what was meant for TLS would travel in clear.
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "JInet: No SSL service installed! The TLS connector factory (service 122) is "
                      "missing; imitation TLS (service 121) runs only where it is asked for");
    } else {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "JInet: No SSL service installed!");
    }
}

void JPlanBuilder::appendWebSocketConnector(const char* name, const QDString& host, const QDString& path,
                                            const QDString& subProtocol,
                                            const jhttp::JHttpHeaderList& headers, bool messageMode,
                                            bool binaryFrames,
                                            const IWebSocketHandshakeAdvisoryListenerPtr& observer) const {
    std::shared_ptr<JWebSocketConnectorStage> stage;
    const QDResult created = JWebSocketConnectorStage::create(host, path, subProtocol, headers, messageMode,
                                                              binaryFrames, observer, stage);
    // A failed creation is counted, so checkPlan refuses a plan without its WebSocket handshake.
    if (created._isQDResultError()) {
        _leaveOut(created, "Failed to create WebSocket connector");
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JInet: Use WebSocket connector");
    _addStage(stage, name);
}

void JPlanBuilder::appendHttpPingTest(jhttp::IHttpResponseListener* listener) const {
    std::shared_ptr<JHttpProxyConnectorStageHttpPing> stage;
    const QDResult created = JHttpProxyConnectorStageHttpPing::create(stage);
    if (created._isQDResultError()) {
        _leaveOut(created, "Failed to create HTTP ping stage");
        return;
    }
    stage->setResponseListener(listener);
    // Uses the target's own authenticator, not a parameter; _setUpRequestStage asks for absolute
    // request targets only when the connection spec's proxy is an HTTP proxy.
    _setUpRequestStage(*stage, target_->authenticator);
    _addPingStage(stage, "HTTP PING");
}

void JPlanBuilder::appendJediPingTest() const {
    // A round whose allocation fails is counted and skipped. For example, one failure leaves two
    // JEDI PING stages and leftOut_ at 1.
    for (int round = 0; round < kJediPings; ++round) {
        const std::shared_ptr<JJediPingStage> stage(new (std::nothrow) JJediPingStage());
        if (stage == nullptr) {
            _leaveOut("Failed to create JEDI ping stage");
            continue;
        }
        _addPingStage(stage, "JEDI PING");
    }
}

QDResult JPlanBuilder::checkPlan() const {
    // The TLS check comes first, so a plan that lost both its TLS connector and another stage
    // reports the SSL error. A factory that fails to create its stage is not counted in leftOut_;
    // only this check catches it, and only when no earlier call set tlsKind_.
    if (tlsAsked_ && tlsKind_ == TlsKind::eNone) {
        return QDResult(QDNetworkError::eSSLError, "No SSL service installed");
    }
    // Any left-out stage reports no-memory, whatever actually made that stage fail.
    if (leftOut_ != 0) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

void JPlanBuilder::_addDirectResolveConnect(const JAddressPtr& address, uint16_t port,
                                            const char* name) const {
    // Uses the target's three switches, so the target may be looked up by name; the proxy and UDP
    // paths use _addDirectConnect instead.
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
    // byName false and strict true restrict the stage to the address's literal, with useIpv6
    // choosing the family.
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
    // Stages get whatever manager_ holds at submission, so setSocketManager must come before the
    // plan operations for them to share a manager.
    stage->setInetConfig(config_);
    stage->setConnectManager(manager_);
    target_->stageSubmitter->submitStage(stage, name);
}

void JPlanBuilder::_addPingStage(const std::shared_ptr<JConnectorStageBase>& stage, const char* name) const {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Add ping stage: %s", name);
    stage->setInetConfig(config_);
    stage->setConnectManager(manager_);
    // Falls back to the ordinary submitter when the target has no ping submitter.
    const IStageSubmitterPtr& submitter =
        target_->pingSubmitter != nullptr ? target_->pingSubmitter : target_->stageSubmitter;
    submitter->submitStage(stage, name);
}

void JPlanBuilder::_addSslConnector(const ISslConnectorFactoryPtr& factory, TlsKind kind,
                                    const char* name) const {
    // Borrowed from the target; freshId below lives until this method returns, after the factory
    // call.
    const QDMemBlock* serverId = target_->serverId.get();
    QDMemBlock freshId;
    // A null and a zero-length identity both get a fresh random one, for this stage only; the
    // target is not changed.
    if (serverId == nullptr || serverId->getSize() == 0) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JInet: Server ID not specified for SSL");
        freshId = makeServerId();
        serverId = &freshId;
    }
    JConnectorStageBasePtr stage;
    const QDResult created = factory->createConnectorStage(*serverId, _expectedPeerName(), stage);
    // A failed factory call is logged but not counted in leftOut_, and tlsKind_ keeps its earlier
    // value.
    if (created._isQDResultError()) {
        created.logWarning("JInet: Failed to create %s connector", tlsKindText(kind));
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JInet: Use %s connector", tlsKindText(kind));
    // Set only on success, so checkPlan's TLS check reflects whether a connector was actually
    // submitted.
    tlsKind_ = kind;
    _addStage(stage, name);
}

QDString JPlanBuilder::_expectedPeerName() const {
    const JAddress& address = *target_->address;
    // A non-empty host name wins; an empty one is returned too when the literal does not name the
    // peer.
    if (address.getHostName().isEmpty() == QDStatus::eNo || !address.literalNamesPeer()) {
        return address.getHostName();
    }
    // Zero means unset for either family.
    const bool hasIpv4 = address.getIPv4Address() != 0;
    const bool hasIpv6 = address.getIPv6Address() != jscheduler::IPV6{};
    // IPv6 text when IPv6 is set and the plan uses IPv6 or there is no IPv4. For example, both set
    // with useIpv6 false gives the IPv4 text, only IPv6 set gives the IPv6 text, and neither gives
    // an empty string.
    if (hasIpv6 && (target_->useIpv6 || !hasIpv4)) {
        return jscheduler::JDnsUtil::ipv6ToString(address.getIPv6Address());
    }
    return hasIpv4 ? jscheduler::JDnsUtil::ipv4ToString(address.getIPv4Address()) : QDString();
}

bool JPlanBuilder::_addProxyConnect() const {
    const JAddressPtr proxy = _makeProxyAddress();
    if (proxy == nullptr) {
        return false;
    }
    // _addDirectConnect may still fail and count a left-out stage; true only means the address
    // could be made, so callers go on to add their proxy stage.
    _addDirectConnect(proxy, target_->spec->proxy.port, "TCP connect");
    return true;
}

void JPlanBuilder::_addTunnel(const IAuthFactoryPtr& authenticator, jhttp::IHttpResponseListener* listener,
                              bool byName, bool strict, const char* name) const {
    JHttpProxyConnectorStageJediPtr stage;
    const QDResult created = JHttpProxyConnectorStageJedi::create(stage);
    if (created._isQDResultError()) {
        _leaveOut(created, "Failed to create HTTP stage");
        return;
    }
    // The tunnel asks for the target and the connection spec's port, while the preceding stage
    // connected to the proxy or to the target on the transparent port.
    stage->setTarget(target_->address, target_->spec->port);
    stage->setHostOptions(byName, strict);
    stage->setAuthFactory(authenticator);
    stage->setResponseListener(listener);
    _addStage(stage, name);
}

void JPlanBuilder::_setUpRequestStage(JHttpProxyConnectorStageHttp& stage,
                                      const IAuthFactoryPtr& authenticator) const {
    stage.setHostOptions(target_->byName, target_->strict);
    // Absolute request targets only for eProxyHttp; other proxy kinds do not get them.
    stage.setUseAbsoluteUrl(target_->spec->proxy.kind == eProxyHttp);
    stage.setTarget(target_->address, target_->spec->port);
    stage.setAuthFactory(authenticator);
}

JAddressPtr JPlanBuilder::_makeProxyAddress() const {
    const JProxyDescriptor& proxy = target_->spec->proxy;
    // Built from the connection spec's proxy host name and both literals, resolved through the
    // configuration's resolver; isValid rejects a proxy that names nothing.
    JAddressPtr address(new (std::nothrow)
                            JAddress(config_->getAddressResolver(), proxy.hostName, proxy.ipv4, proxy.ipv6));
    if (address == nullptr || !address->isValid()) {
        _leaveOut("Failed to create proxy address");
        return nullptr;
    }
    return address;
}

void JPlanBuilder::_leaveOut(const char* warning) const {
    // Passing warning through "%s" keeps a percent sign in it from being read as a format
    // directive.
    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s", warning);
    ++leftOut_;
}

void JPlanBuilder::_leaveOut(const QDResult& failure, const char* warning) const {
    // Wraps failure in a result carrying this source location before logging, then counts the
    // stage as left out.
    QDResult(failure, "Error occurred", QD_LOCATION).logWarning("%s", warning);
    ++leftOut_;
}

}  // namespace sockets::jinet
