// The base of the binders that turn one client's connect request into a connected socket: the
// acquired connection spec goes to a connect coordinator with the connection-spec provider's compiler, and
// the coordinator's outcome to the client's listener. A failure on one address that another connection spec
// may cure sends the binder back to acquiring for that address with the time that is left.
//
// Calling order: the setters (the socket provider's common settings, then for-SSL, reuse port and
// listener), then start or startFor; cancel at any time. Owned by a shared pointer from birth;
// shares its coordinator and the listener. Scheduler thread of the start; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnectionListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jinet/connect/JClientTransactionBinder.h"
#include "sockets/jinet/connect/JConnectCoordinatorBase.h"

namespace sockets::jinet {

class JConnectBinderBase : public JClientTransactionBinder,
                           public ISocketConnector,
                           public ISocketConnectionListener {
public:
    void setLogging(bool on) override { coordinator_->setLogging(on); }
    // Kept for the failure line and given to the coordinator.
    void setLogPrefix(const char* prefix) override;
    void setConfig(JInetConfig* config) override { coordinator_->setConfig(config); }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) override {
        setRefusalCredentials(provider);
        coordinator_->setAuthProvider(provider);
    }
    void setForSsl(bool forSsl) { coordinator_->setForSsl(forSsl); }
    void setReusePort(bool reusePort) { coordinator_->setReusePort(reusePort); }
    void setListener(const ISocketConnectListenerPtr& listener) { listener_ = listener; }

    // Withdraws the acquisition, then cancels the coordinator; the client hears nothing.
    void cancel() override;

    // The coordinator's winner, passed to the client unchanged.
    void handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) override;
    // Re-acquires for the address or reports to the client (JBinderFailureRule).
    void handleConnectionFailed(QDResultCode code, int32_t index) override;

protected:
    explicit JConnectBinderBase(std::shared_ptr<JConnectCoordinatorBase> coordinator)
        : coordinator_(std::move(coordinator)) {}

    // Keeps the connection spec's by-name flag and starts the coordinator with the time left.
    void bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                  uint32_t remainingMs) override;
    // Logs the failure after the name (a proxy's refusal with its own text) and tells the client its code.
    void fail(const QDResult& failure) override;
    // The connection-spec provider's protocol compiler.
    virtual ISpecCompiler* getSpecCompiler();

private:
    const std::shared_ptr<JConnectCoordinatorBase> coordinator_;  // never empty
    QDString name_;
    ISocketConnectListenerPtr listener_;
    bool byName_ = false;  // the acquired connection spec reaches its target by host name
};

}  // namespace sockets::jinet
