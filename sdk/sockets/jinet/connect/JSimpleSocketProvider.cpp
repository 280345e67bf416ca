/*
 * Connects to one fixed target. connectAsync makes a fresh socket creator, then builds a simple
 * connect binder over the target and that creator. It applies the provider's common settings, TLS
 * flag and listener, hands the binder back as the connector, and then starts it. connect runs the
 * same path blocking through the base class's connectBlocking.
 */
#include "sockets/jinet/connect/JSimpleSocketProvider.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JSimpleConnectBinder.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

// Builds the provider's name, for example label "x" gives "x connect".
QDString connectName(const char* label) {
    QDString name(label);
    name += " connect";
    return name;
}

}  // namespace

JSimpleSocketProvider::JSimpleSocketProvider(const char* label, bool logging, JAddressPtr target, bool forSsl)
    : JSocketProviderBase(connectName(label).c_str(), logging), target_(std::move(target)), forSsl_(forSsl) {}

std::shared_ptr<jscheduler::IJSocketCreator> JSimpleSocketProvider::createSocketCreator() {
    // TCP with reuse-port off; config_ must already be set by whoever made the provider.
    return config_->createTcpSocketCreator(false);
}

QDResult JSimpleSocketProvider::connectAsync(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                             const ISocketConnectListenerPtr& listener,
                                             ISocketConnectorPtr& connector) {
    const std::shared_ptr<jscheduler::IJSocketCreator> creator = createSocketCreator();
    // An empty creator is reported as out of memory, and the connector stays untouched.
    if (creator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JSimpleConnectBinder> binder;
    QD_RETURN_IF_ERROR(JSimpleConnectBinder::create(target_, creator, binder));
    applyCommonSettings(*binder);
    binder->setForSsl(forSsl_);
    binder->setListener(listener);
    // The connector is handed out before start, so the caller holds it whatever start does.
    connector = binder;
    binder->start(scheduler, timeoutMs);
    return QDError::eNoError;
}

QDResult JSimpleSocketProvider::connect(uint32_t timeoutMs, jscheduler::JSocketPtr& socket,
                                        const std::atomic<bool>* cancel) {
    // connectBlocking supplies the scheduler and listener; the lambda reuses connectAsync with
    // timeoutMs captured by value.
    return connectBlocking(
        cancel,
        [this, timeoutMs](jscheduler::IScheduler* scheduler, const ISocketConnectListenerPtr& listener,
                          ISocketConnectorPtr& connector) {
            return connectAsync(scheduler, timeoutMs, listener, connector);
        },
        socket, nullptr);
}

}  // namespace sockets::jinet
