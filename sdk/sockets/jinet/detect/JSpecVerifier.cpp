/*
 * Verifies one candidate per attempt. setSpec chooses the proxy authentication path and setTarget
 * supplies the address and data. verify either reports an already verified spec at once, or starts
 * the time limit and then a connector. The connector reports through the handlers below. Each
 * handler retires the connector, stops the limit and tells the listener, except that an eAuthError
 * on the plain path is retried once through the authenticating connector. When the limit passes
 * first, the connector is cancelled and a time-out is reported.
 */
#include "sockets/jinet/detect/JSpecVerifier.h"

#include <algorithm>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/connect/JAuthResolveConnector.h"
#include "sockets/jinet/connect/JConnectDirector.h"
#include "sockets/jinet/connect/JSpecNames.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"

namespace sockets::jinet {

QDResult JSpecVerifier::create(std::shared_ptr<JSpecVerifier>& out) {
    out.reset(new (std::nothrow) JSpecVerifier());
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

void JSpecVerifier::setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) {
    spec_ = spec;
    extra_ = extra;
    // SOCKS entries are not proxied here. For HTTP and transparent proxies the two flags exclude
    // each other, and for any other type both stay false.
    const bool proxied = spec->type == eConnectionHttpProxy || spec->type == eConnectionTransparentProxy;
    needsAuth_ = proxied && extra->status != 0;
    authRetry_ = proxied && extra->status == 0;
}

void JSpecVerifier::setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& dataBlock) {
    address_ = address;
    dataBlock_ = dataBlock;
}

void JSpecVerifier::describe() {
    const char* byName = spec_->resolveByName ? "dns" : "ip";
    const char* family = spec_->ipv6 ? "6" : "4";
    const QDString target = address_->getDescription();
    const QDString flags = spec_->detectionFlags.toString();
    if (spec_->proxy.kind != eProxyNone) {
        static_cast<void>(description_.format(
            "%s %s:%hu [%s(%s<%s/%s>)], method=%s stage=%s source=[%s]", compiler_->getProtocolName(),
            target.c_str(), spec_->port, spec_->proxy.toString().c_str(), getProxyKindName(spec_->proxy.kind),
            byName, family, getConnectionTypeName(spec_->type), getSpecSourceName(spec_->source),
            flags.c_str()));
    } else {
        static_cast<void>(description_.format("%s %s:%hu <%s/%s>, method=%s stage=%s source=[%s]",
                                              compiler_->getProtocolName(), target.c_str(), spec_->port,
                                              byName, family, getConnectionTypeName(spec_->type),
                                              getSpecSourceName(spec_->source), flags.c_str()));
    }
}

void JSpecVerifier::verify(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    describe();
    // No timer and no connector are started; the listener hears inside verify.
    if (extra_->verified) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Already verified: %s", description_.c_str());
        listener_->specVerified();
        return;
    }
    // For example, a limit of 60000 becomes 30000 and a limit of 5000 stays 5000.
    startTimeout(scheduler, std::min(timeoutMs, kMaxTimeoutMs));
    startConnector(needsAuth_, true);
}

QDResult JSpecVerifier::makeConnector(bool authenticating, std::shared_ptr<IConnector>& out) const {
    if (authenticating) {
        std::shared_ptr<JAuthResolveConnector> connector;
        QD_RETURN_IF_ERROR(JAuthResolveConnector::create(connector));
        connector->setSpec(spec_, extra_);
        out = connector;
        return QDError::eNoError;
    }
    JConnectDirectorPtr director;
    QD_RETURN_IF_ERROR(JConnectDirector::create(director));
    // The spec picks a TCP or a UDP socket creator for the plain connector.
    if (spec_->isTcp()) {
        director->setSocketCreator(config_->createTcpSocketCreator(false));
    } else {
        director->setSocketCreator(config_->createUdpSocketCreator());
    }
    director->setSpec(spec_, extra_);
    director->setForSsl(false);
    director->setLogging(false, QDString());
    director->setMarkVerified(true);
    out = director;
    return QDError::eNoError;
}

void JSpecVerifier::startConnector(bool authenticating, bool logStart) {
    std::shared_ptr<IConnector> connector;
    const QDResult made = makeConnector(authenticating, connector);
    // The limit is stopped before failing, so no time-out report can follow the failure.
    if (made._isQDResultError()) {
        cancelTimeout();
        listener_->specFailed(QD_ERROR_OCCURRED(made));
        return;
    }
    // The connector is stored before it starts, so that cancel and the time limit can reach it
    // while it runs.
    connector_ = connector;
    connector->init(address_, 0, dataBlock_);
    connector->setConfig(config_);
    connector->setSpecCompiler(compiler_);
    connector->setAuthProvider(authProvider_);
    connector->setListener(this);
    if (logStart) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Verifying: %s", description_.c_str());
    }
    // A retry gets only what is left of the first attempt's limit, not a new one.
    connector->connect(scheduler_, getRemainingTime());
}

void JSpecVerifier::cancel() {
    cancelTimeout();
    // The local copy keeps the connector alive through its own cancel. Its cancelled report only
    // retires it and tells the listener nothing.
    const std::shared_ptr<IConnector> connector = std::move(connector_);
    connector_.reset();
    if (connector != nullptr) {
        connector->cancel();
    }
}

void JSpecVerifier::dropConnector() {
    // The connector that is reporting stays alive in retired_ until the next report replaces it.
    retired_ = std::move(connector_);
}

void JSpecVerifier::handleConnected(uint32_t /*index*/, const jscheduler::JSocketPtr& /*socket*/) {
    // The limit is stopped first, so it cannot report after the success.
    cancelTimeout();
    dropConnector();
    // Marks the shared extra, so a later verify of the same extra reports at once without
    // connecting.
    extra_->verified = true;
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Verified: %s", description_.c_str());
    listener_->specVerified();
}

void JSpecVerifier::handleConnectFailed(uint32_t /*index*/, const QDResult& cause) {
    dropConnector();
    // The flag is cleared before the retry, so a second eAuthError fails the attempt. The limit
    // keeps running through the retry.
    if (cause.getCode() == QDNetworkError::eAuthError && authRetry_) {
        authRetry_ = false;
        startConnector(true, false);
        return;
    }
    cancelTimeout();
    cause.logInfo("Failed: %s", description_.c_str());
    listener_->specFailed(cause);
}

void JSpecVerifier::handleConnectCancelled(uint32_t /*index*/) {
    dropConnector();
}

void JSpecVerifier::handleConnectTimeout(uint32_t /*index*/) {
    cancelTimeout();
    dropConnector();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Timeout: %s", description_.c_str());
    listener_->specTimedOut();
}

// The connector's cancelled report only retires it, so the listener hears only the time-out.
void JSpecVerifier::_onTimeout() {
    const std::shared_ptr<IConnector> connector = std::move(connector_);
    connector_.reset();
    if (connector != nullptr) {
        connector->cancel();
    }
    listener_->specTimedOut();
}

}  // namespace sockets::jinet
