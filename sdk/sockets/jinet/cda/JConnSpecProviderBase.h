// What every connection-spec provider keeps: the services the broker sets (configuration, connection spec
// store, authentication provider), the protocol object it was made for, the ports it serves and
// the registry of its target addresses. The setters run before start and the fields are only read
// afterwards; the registry guards itself. The acquisition operations are each provider's own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sockets/jinet/address/JAddressRegistry.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"

namespace sockets::jinet {

class JConnSpecProviderBase : public IConnectionSpecProvider {
public:
    // The protocol object stays the provider's for its whole life.
    explicit JConnSpecProviderBase(std::shared_ptr<IJInetProtocol> protocol);
    JConnSpecProviderBase(const JConnSpecProviderBase&) = delete;
    JConnSpecProviderBase& operator=(const JConnSpecProviderBase&) = delete;

    void setConfig(JInetConfig* config) override { config_ = config; }
    void setSpecStore(JConnectionSpecStore* store) override { specStore_ = store; }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) override {
        authProvider_ = provider;
    }
    // Its own list changes nothing; another replaces the ports by a copy.
    void setPorts(const std::vector<uint32_t>& ports) override;
    const std::vector<uint32_t>& getPorts() const override { return ports_; }
    ISpecCompiler* getSpecCompiler() const override { return protocol_->getSpecCompiler(); }
    void addTargetAddresses(const JAddressList& addresses) override { targets_.addAddresses(addresses); }
    void removeTargetAddresses(const JAddressList& addresses) override {
        targets_.removeAddresses(addresses);
    }
    bool findTargetAddressData(const JAddressPtr& address,
                               std::shared_ptr<QDMemBlock>& serverId) const override {
        return targets_.findGroupData(address, serverId);
    }

protected:
    JInetConfig* getConfig() const { return config_; }
    JConnectionSpecStore* getSpecStore() const { return specStore_; }
    const std::shared_ptr<JAuthProvider>& getAuthProvider() const { return authProvider_; }
    const std::shared_ptr<IJInetProtocol>& getProtocol() const { return protocol_; }
    JAddressRegistry& getTargets() { return targets_; }

private:
    JInetConfig* config_ = nullptr;              // not owned
    JConnectionSpecStore* specStore_ = nullptr;  // not owned
    const std::shared_ptr<IJInetProtocol> protocol_;
    std::shared_ptr<JAuthProvider> authProvider_;
    std::vector<uint32_t> ports_;
    JAddressRegistry targets_;
};

}  // namespace sockets::jinet
