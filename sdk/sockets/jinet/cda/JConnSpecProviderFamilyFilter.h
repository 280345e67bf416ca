// A connection-spec provider that passes on its inner provider's connection specs with the IPv6 flag set for
// one address family: set for AF_INET6, cleared for any other. Each answer is a copy; the inner
// provider's connection spec is never changed. The reuse socket provider wraps its direct provider in one, so
// that its connection specs match the family of the socket it reuses.
//
// One client waits at a time: a second acquisition before the answer replaces the first, and a
// withdrawn or destroyed filter answers nobody. Every other operation (one-address requests
// included) goes to the inner provider unchanged. Shares the inner provider; holds the waiting
// client weakly, as providers do. Scheduler thread of the client; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/IConnectionSpecProvider.h"

namespace sockets::jinet {

class JConnSpecProviderFamilyFilter : public IConnectionSpecProvider {
public:
    // The listener the inner provider answers: hands a copy with the flag to the waiting client.
    class ConnectionSpecIpFlagFilter : public IConnectionSpecListener {
    public:
        explicit ConnectionSpecIpFlagFilter(bool ipv6) : ipv6_(ipv6) {}
        ConnectionSpecIpFlagFilter(const ConnectionSpecIpFlagFilter&) = delete;
        ConnectionSpecIpFlagFilter& operator=(const ConnectionSpecIpFlagFilter&) = delete;

        void setListener(const IConnectionSpecListenerPtr& listener) { listener_ = listener; }
        void clearListener() { listener_.reset(); }

        // One answer per request: the waiting client is taken, then answered.
        void handleSpecAcquired(const JConnectionSpecPtr& spec) override;
        void handleSpecAcquireFailed(const QDResult& failure) override;

    private:
        const bool ipv6_;
        std::weak_ptr<IConnectionSpecListener> listener_;  // the waiting client; empty when none
    };

    // The inner provider and the socket address family (AF_INET, AF_INET6, ...).
    JConnSpecProviderFamilyFilter(IConnectionSpecProviderPtr inner, uint32_t family);
    JConnSpecProviderFamilyFilter(const JConnSpecProviderFamilyFilter&) = delete;
    JConnSpecProviderFamilyFilter& operator=(const JConnSpecProviderFamilyFilter&) = delete;
    // The waiting client is forgotten: a late answer reaches nobody.
    ~JConnSpecProviderFamilyFilter() override;

    void setConfig(JInetConfig* config) override { inner_->setConfig(config); }
    void setSpecStore(JConnectionSpecStore* store) override { inner_->setSpecStore(store); }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) override {
        inner_->setAuthProvider(provider);
    }
    void setPorts(const std::vector<uint32_t>& ports) override { inner_->setPorts(ports); }
    const std::vector<uint32_t>& getPorts() const override { return inner_->getPorts(); }
    ISpecCompiler* getSpecCompiler() const override { return inner_->getSpecCompiler(); }
    void addTargetAddresses(const JAddressList& addresses) override { inner_->addTargetAddresses(addresses); }
    void removeTargetAddresses(const JAddressList& addresses) override {
        inner_->removeTargetAddresses(addresses);
    }
    bool findTargetAddressData(const JAddressPtr& address,
                               std::shared_ptr<QDMemBlock>& serverId) const override {
        return inner_->findTargetAddressData(address, serverId);
    }
    void start() override { inner_->start(); }
    void stop() override { inner_->stop(); }
    void requestCda() override { inner_->requestCda(); }
    void reacquireSpec(const JAddressPtr& address, bool possibleResolveFailure,
                       jscheduler::IScheduler* scheduler,
                       const IConnectionSpecListenerPtr& listener) override {
        inner_->reacquireSpec(address, possibleResolveFailure, scheduler, listener);
    }

    // The client waits on the flag filter, which asks the inner provider.
    void acquireSpec(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) override;
    // Forgets the waiting client, then withdraws the flag filter's request.
    void cancelAcquire(jscheduler::IScheduler* scheduler, IConnectionSpecListener* listener) override;

private:
    const IConnectionSpecProviderPtr inner_;
    // Shared: the inner provider holds its listeners weakly.
    const std::shared_ptr<ConnectionSpecIpFlagFilter> filter_;
};

}  // namespace sockets::jinet
