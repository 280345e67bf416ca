// The base of the objects that carry one client transaction: a connection spec is acquired from
// the connection-spec provider under one overall time-out, then the concrete binder connects by it (bindSpec)
// or reports the failure (fail). After a failed connection the concrete binder may ask again for
// the same address (retry) with only what is left of the time-out: the limit covers the whole
// transaction. While bindSpec's connection runs, this base has no time-out armed. After a proxy's
// refusal the binder asks again (retryAfterRefusal) so that the provider may find another way; a
// connection spec that goes a way already refused, with no new credentials for it, is not connected by: the
// transaction fails with the refusal at once (JAuthRetryGuard). Likewise after a failure that may come
// from name resolution (retryAfterFailure): a connection spec that connects the way that failed ends the
// transaction with that failure at once (JConnectRetryGuard).
//
// Calling order: setSpecProvider, the concrete setters, then start or startFor; retry after a
// failed connection; cancel at any time. Owned by a shared pointer; shares the provider, which
// holds the binder's request (JSpecAcquisitionRequest) weakly. Lives on the scheduler thread given
// to start, no lock. A binder destroyed while acquiring withdraws its request, so a late answer
// reaches nobody: at once on that thread; destroyed on another thread (which may not use the
// scheduler), it leaves the withdrawal to the scheduler's thread through the request's event.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectionSpecListener.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jinet/connect/JAuthRetryGuard.h"
#include "sockets/jinet/connect/JConnectRetryGuard.h"
#include "sockets/jinet/connect/JSpecAcquisitionRequest.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class JAuthProvider;
class JInetConfig;

class JClientTransactionBinder : private IConnectionSpecListener,
                                 public jscheduler::JTimeoutHelperT<JClientTransactionBinder>,
                                 public std::enable_shared_from_this<JClientTransactionBinder> {
public:
    JClientTransactionBinder() = default;
    // Withdraws a pending request, on the scheduler's thread.
    ~JClientTransactionBinder() override;

    void setSpecProvider(const IConnectionSpecProviderPtr& provider) { provider_ = provider; }

    // The setters the socket providers call; the concrete binders keep the values.
    virtual void setLogging(bool on) = 0;
    virtual void setLogPrefix(const char* prefix) = 0;
    virtual void setConfig(JInetConfig* config) = 0;
    virtual void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) = 0;

    // Arms the time-out on scheduler and asks the provider for a connection spec.
    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // The same, asking again for address (after a failure of an earlier transaction).
    void startFor(const JAddressPtr& address, bool possibleResolveFailure, jscheduler::IScheduler* scheduler,
                  uint32_t timeoutMs);
    // Asks again within this transaction, armed with the time left.
    void retry(const JAddressPtr& address, bool possibleResolveFailure);
    // Disarms and withdraws the request; nothing is reported.
    void cancel();

protected:
    const IConnectionSpecProviderPtr& getSpecProvider() const { return provider_; }
    // The proxy refused the connection by the last connection spec to address with refusal: asks again for
    // address, clear of the resolve flag.
    void retryAfterRefusal(const JAddressPtr& address, const QDResult& refusal);
    // The connection by the last connection spec to address failed with failure, which may come from name
    // resolution: asks again for address with the resolve flag.
    void retryAfterFailure(const JAddressPtr& address, const QDResult& failure);
    // Where the user credentials of a refused way are looked up; the concrete setAuthProvider passes its
    // provider here too.
    void setRefusalCredentials(const std::shared_ptr<JAuthProvider>& provider) {
        refusals_.setAuthProvider(provider);
    }
    // The connection spec arrived with remainingMs of the transaction left: connect by it.
    virtual void bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                          uint32_t remainingMs) = 0;
    // The transaction failed: report it.
    virtual void fail(const QDResult& failure) = 0;
    // The acquisition's time ran out: withdraws the request, then fails with 2024
    // "ConnSpec acqusition timeout".
    virtual void handleTimeout();

private:
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override;
    void handleSpecAcquireFailed(const QDResult& failure) override;
    void _onTimeout() override { handleTimeout(); }

    // Withdraws a request still out, arms for timeoutMs on scheduler and makes the new request,
    // queued for a withdrawal from another thread; the listener to hand the provider.
    IConnectionSpecListenerPtr arm(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // The request has ended (answered or withdrawn): it leaves the scheduler.
    void endRequest();
    // Withdraws the request when one is out.
    void withdraw();

    IConnectionSpecProviderPtr provider_;
    JConnectionSpecPtr bound_;  // the last connection spec handed to bindSpec
    JAuthRetryGuard refusals_;
    JConnectRetryGuard failures_;
    std::shared_ptr<JSpecAcquisitionRequest> request_;  // the request out; empty when none
    std::thread::id thread_;                            // the scheduler's, noted when arming
};

}  // namespace sockets::jinet
