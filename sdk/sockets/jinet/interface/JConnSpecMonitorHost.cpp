/*
 * Relays each spec the store announces to the installed connection-spec monitor, together with any
 * proxy credentials the authentication provider holds for it. setStoreAndAuthProvider registers
 * the host as the store's listener, and the destructor unregisters it. onSpecStored runs on the
 * storing thread and takes mutex_ only long enough to promote the weak monitor pointer.
 */
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/auth/JConnSpecHelper.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

JConnSpecMonitorHost::~JConnSpecMonitorHost() {
    if (store_ != nullptr) {
        // Clears the store's one listener slot so the store never calls a destroyed host.
        store_->setListener(nullptr);
    }
}

uint32_t JConnSpecMonitorHost::getServiceId() const {
    return eServiceConnSpecMonitorHost;
}

void JConnSpecMonitorHost::setStoreAndAuthProvider(const JConnectionSpecStorePtr& store,
                                                   const JAuthProviderPtr& provider) {
    store_ = store;
    authProvider_ = provider;
    if (store_ != nullptr) {
        // The store keeps only this raw pointer; the destructor is what keeps it valid.
        store_->setListener(this);
    }
}

void JConnSpecMonitorHost::setMonitor(const IJInetConnSpecMonitorPtr& monitor) {
    QDMutexLock lock(mutex_);
    monitor_ = monitor;
}

void JConnSpecMonitorHost::onSpecStored(const JConnectionSpecPtr& spec) {
    QDMutexLock lock(mutex_);
    const IJInetConnSpecMonitorPtr monitor = monitor_.lock();
    // Released before notify, so the monitor's work neither runs under mutex_ nor blocks
    // setMonitor.
    lock.unlock();
    if (monitor == nullptr) {
        return;
    }
    // Secure texts: wiped when the record goes, after the monitor has taken its copy.
    JCredentials credentials;
    JConnSpecHelper helper(spec);
    if (helper.acquireCredentials(authProvider_)) {
        credentials = helper.getCredentials();
    }
    const ConnectionSpecPtr published = spec->toConnectionSpec();
    // Without a public copy no notice goes out; the spec has already been stored regardless.
    if (published == nullptr) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "No memory to show the monitor the connection spec of protocol %d",
                      static_cast<int32_t>(spec->protocol));
        return;
    }
    monitor->notify(published, credentials);
}

}  // namespace sockets::jinet
