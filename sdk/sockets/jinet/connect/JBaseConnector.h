// The base of the connectors: keeps what init and the setters give, for the derived connector's
// connect and cancel. Holds the target, the server identifier and the authentication provider by
// shared pointer; points at the configuration, the compiler and the listener without owning them.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/IConnector.h"

namespace sockets::jinet {

class JBaseConnector : public IConnector {
public:
    // Every reference empty, index 0.
    JBaseConnector() = default;
    JBaseConnector(const JBaseConnector&) = delete;
    JBaseConnector& operator=(const JBaseConnector&) = delete;

    // Each replaces the value stored before.
    void init(const JAddressPtr& target, uint32_t index,
              const std::shared_ptr<QDMemBlock>& serverId) override;
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& authProvider) override;
    void setSpecCompiler(ISpecCompiler* compiler) override;
    void setConfig(JInetConfig* config) override;
    void setListener(IConnectorListener* listener) override;

protected:
    const JAddressPtr& getTarget() const { return target_; }
    uint32_t getIndex() const { return index_; }
    const std::shared_ptr<QDMemBlock>& getServerId() const { return serverId_; }
    const std::shared_ptr<JAuthProvider>& getAuthProvider() const { return authProvider_; }
    JInetConfig* getConfig() const { return config_; }
    ISpecCompiler* getSpecCompiler() const { return compiler_; }
    IConnectorListener* getListener() const { return listener_; }

private:
    JAddressPtr target_;
    uint32_t index_ = 0;                           // the owner's number for this attempt
    std::shared_ptr<QDMemBlock> serverId_;         // may stay empty
    std::shared_ptr<JAuthProvider> authProvider_;  // service 402; may stay empty
    JInetConfig* config_ = nullptr;                // not owned
    ISpecCompiler* compiler_ = nullptr;            // not owned
    IConnectorListener* listener_ = nullptr;       // not owned
};

}  // namespace sockets::jinet
