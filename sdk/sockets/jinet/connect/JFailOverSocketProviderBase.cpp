/*
 * Holds a provider's target addresses and the index of the address that last connected, and sets
 * up connect binders from them. startConnectBinder applies the common settings, binds either an
 * explicit address or the fail-over choice, sets the listener and options, hands the binder out as
 * the connector and starts it. As the advisory listener of automatic picks, the provider records
 * each success's index. On failure it forgets that index, or, when none was held, asks the spec
 * provider for help. The destructor withdraws the addresses and stops the spec provider unless it
 * is shared as a singleton.
 */
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JFailOverSocketProviderBase::~JFailOverSocketProviderBase() {
    if (specProvider_ != nullptr) {
        specProvider_->removeTargetAddresses(addresses_);
        if (!singleton_) {
            specProvider_->stop();
        }
    }
}

QDResult JFailOverSocketProviderBase::checkIndex(int32_t index) const {
    // Negative indexes pass because they ask bindAddresses for the automatic choice. With three
    // addresses, index 3 is rejected, while 2 and -1 pass.
    if (index >= 0 && static_cast<size_t>(index) >= addresses_.size()) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "connectToServer: invalid address requested: index=%d", static_cast<int>(index));
        return QD_ERROR_OCCURRED(QDError::eBadIndex);
    }
    return QDError::eNoError;
}

void JFailOverSocketProviderBase::bindAddresses(IFailOverTransactionBinder& binder, int32_t index) {
    // An explicit pick binds that one address with its own index and clears the advisory listener,
    // so only automatic picks register the provider.
    if (index >= 0) {
        binder.setAddresses({addresses_[static_cast<size_t>(index)]}, static_cast<uint32_t>(index));
        binder.setAdvisoryListener(std::weak_ptr<IConnectAdvisoryListener>());
        return;
    }
    // The aliasing pointer shares ownership of the whole provider while pointing at its listener
    // base; this needs the provider to be owned by a shared pointer.
    binder.setAdvisoryListener(std::shared_ptr<IConnectAdvisoryListener>(
        shared_from_this(), static_cast<IConnectAdvisoryListener*>(this)));
    // After a success only the address that connected last is offered, with its index; otherwise
    // the whole list, starting at index 0.
    if (lastIndex_ >= 0) {
        binder.setAddresses({addresses_[static_cast<size_t>(lastIndex_)]}, static_cast<uint32_t>(lastIndex_));
    } else {
        binder.setAddresses(addresses_, 0);
    }
}

void JFailOverSocketProviderBase::startConnectBinder(const std::shared_ptr<JCifoConnectBinder>& binder,
                                                     jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                                     bool forSsl, bool reusePort,
                                                     const ISocketConnectListenerPtr& listener,
                                                     ISocketConnectorPtr& connector, int32_t index,
                                                     const JAddressPtr& retryAddress) {
    applyCommonSettings(*binder);
    bindAddresses(*binder, index);
    binder->setListener(listener);
    binder->setForSsl(forSsl);
    binder->setReusePort(reusePort);
    connector = binder;
    // With a retry address the binder starts for that address alone; otherwise it starts over the
    // bound addresses.
    if (retryAddress != nullptr) {
        binder->startFor(retryAddress, true, scheduler, timeoutMs);
    } else {
        binder->start(scheduler, timeoutMs);
    }
}

void JFailOverSocketProviderBase::handleConnectSucceeded(uint32_t index,
                                                         const jscheduler::JSocketPtr& /*socket*/) {
    lastIndex_ = static_cast<int32_t>(index);
}

void JFailOverSocketProviderBase::handleConnectFailed() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: last index=%d", __PRETTY_FUNCTION__,
                  static_cast<int>(lastIndex_));
    // The first failure after a success only forgets the last index, so the next automatic bind
    // offers the whole list again. Only a failure while no index is held reaches the spec
    // provider.
    if (lastIndex_ >= 0) {
        lastIndex_ = -1;
        return;
    }
    if (specProvider_ != nullptr) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: report spec failure", __PRETTY_FUNCTION__);
        specProvider_->requestCda();
    }
}

}  // namespace sockets::jinet
