// The base of the sniffers that report proxies (host, port, kind) to the discovery run's resolver.
// The resolver is set by the creator before the start and must outlive it; not owned.
#pragma once

#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/JProxySnifferBase.h"

namespace sockets::jinet {

class JDirectProxySniffer : public JProxySnifferBase {
public:
    void setResolver(IProxyResolver* resolver) { resolver_ = resolver; }

protected:
    IProxyResolver* getResolver() const { return resolver_; }

private:
    IProxyResolver* resolver_ = nullptr;  // not owned; null until the creator sets it
};

}  // namespace sockets::jinet
