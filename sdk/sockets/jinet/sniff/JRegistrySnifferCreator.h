// The creator named "Registry": makes a JRegistrySniffer over its configuration for each discovery
// run. The configuration made it and outlives it; not owned. Any thread.
#pragma once

#include "sockets/jinet/sniff/JDirectProxySnifferCreator.h"

namespace sockets::jinet {

class JInetConfig;

class JRegistrySnifferCreator : public JDirectProxySnifferCreator {
public:
    explicit JRegistrySnifferCreator(const JInetConfig* config) : config_(config) {}

    const char* getName() const override;

protected:
    std::shared_ptr<JDirectProxySniffer> makeSniffer() const override;

private:
    const JInetConfig* config_;  // not owned; the configuration that made the creator
};

}  // namespace sockets::jinet
