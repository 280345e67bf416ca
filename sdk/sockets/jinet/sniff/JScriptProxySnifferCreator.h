// The base of the creators of script sniffers: a new sniffer from the concrete creator, given the
// discovery run's script collector. Fixed after construction; any thread.
#pragma once

#include <memory>

#include "sockets/jinet/sniff/IProxySnifferCreator.h"
#include "sockets/jinet/sniff/JScriptProxySniffer.h"

namespace sockets::jinet {

class JScriptProxySnifferCreator : public IProxySnifferCreator {
public:
    // makeSniffer's sniffer reporting to collector; empty when it cannot be allocated. The resolver
    // is not used.
    std::shared_ptr<JProxySnifferBase> createSniffer(IProxyResolver* resolver,
                                                     IScriptCollector* collector) const override;

protected:
    // A new sniffer of the creator's source; empty when it cannot be allocated.
    virtual std::shared_ptr<JScriptProxySniffer> makeSniffer() const = 0;
};

}  // namespace sockets::jinet
