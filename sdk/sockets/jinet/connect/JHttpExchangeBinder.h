// The binder of the HTTP exchange provider: acquires a connection spec, then runs the client's request
// against the bound addresses with the HTTP fail-over coordinator and relays the response to the
// client's exchange listener; the body is read through this binder. A failure on one address that
// another connection spec may cure sends it back to acquiring for that address with the time that is left.
// The body reader of the current response is forgotten when the exchange ends (it belongs to a
// stage that may be gone), so readBody then answers 2021 as before a response.
//
// Calling order: create, the common settings, setAdvisoryListener and setAddresses, setListener,
// setRequest, then start; cancel at any time. Owned by a shared pointer from birth; shares its
// coordinator and the listener. Scheduler thread of the start; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jinet/connect/IFailOverTransactionBinder.h"
#include "sockets/jinet/connect/IHttpCifoCoordListener.h"
#include "sockets/jinet/connect/IHttpExchange.h"
#include "sockets/jinet/connect/IHttpExchangeProviderListener.h"
#include "sockets/jinet/connect/JClientTransactionBinder.h"
#include "sockets/jinet/connect/JHttpCifoCoordinator.h"
#include "sockets/jinet/connect/JWeakAdvisoryListener.h"

namespace sockets::jinet {

class JHttpExchangeBinder : public JClientTransactionBinder,
                            public IFailOverTransactionBinder,
                            public IHttpExchange,
                            public IHttpCifoCoordListener {
public:
    // The coordinator, named "HTTP exchange", with this binder as its listener: its failure handed
    // up, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JHttpExchangeBinder>& out);

    // The coordinator has no connect lines of its own to switch.
    void setLogging(bool /*on*/) override {}
    void setLogPrefix(const char* prefix) override { coordinator_->setLogPrefix(prefix); }
    void setConfig(JInetConfig* config) override { coordinator_->setConfig(config); }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) override {
        setRefusalCredentials(provider);
        coordinator_->setAuthProvider(provider);
    }
    void setListener(const IHttpExchangeProviderListenerPtr& listener) { listener_ = listener; }
    // Copied.
    void setRequest(const jhttp::JHttpRequestParams& request) { coordinator_->setRequest(request); }

    void setAdvisoryListener(const std::weak_ptr<IConnectAdvisoryListener>& listener) override;
    void setAddresses(const JAddressList& addresses, uint32_t firstIndex) override;

    // From the current response's body reader; 2021 "Error returned" without one.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override;
    // Withdraws the acquisition, then cancels the coordinator; the client hears nothing.
    void cancel() override;

    void handleHttpCifoCompleted() override;
    void handleHttpCifoResponseHeaders(const jhttp::JHttpResponse& response,
                                       jhttp::IHttpBodyReader* reader) override;
    void handleHttpCifoBodyDataAvailable() override;
    // Re-acquires for the address or reports to the client (JBinderFailureRule).
    void handleHttpCifoFailed(const QDResult& result, int32_t index) override;
    void handleHttpCifoTimedOut() override;

protected:
    void bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                  uint32_t remainingMs) override;
    // The client hears a copy of failure.
    void fail(const QDResult& failure) override;
    // Withdraws the acquisition, cancels the coordinator and tells the client it timed out.
    void handleTimeout() override;

private:
    explicit JHttpExchangeBinder(JHttpCifoCoordinatorPtr coordinator)
        : coordinator_(std::move(coordinator)) {}

    // The exchange is over: the coordinator stops and the body reader is forgotten.
    void end();

    const JHttpCifoCoordinatorPtr coordinator_;     // never empty
    jhttp::IHttpBodyReader* bodyReader_ = nullptr;  // the current response's; not owned
    IHttpExchangeProviderListenerPtr listener_;
    JWeakAdvisoryListener advisory_;
    bool byName_ = false;  // the acquired connection spec reaches its target by host name
};

using JHttpExchangeBinderPtr = std::shared_ptr<JHttpExchangeBinder>;

}  // namespace sockets::jinet
