// The base of the creators of direct sniffers: a new sniffer from the concrete creator, given the
// discovery run's resolver. Fixed after construction; any thread.
#pragma once

#include <memory>

#include "sockets/jinet/sniff/IProxySnifferCreator.h"
#include "sockets/jinet/sniff/JDirectProxySniffer.h"

namespace sockets::jinet {

class JDirectProxySnifferCreator : public IProxySnifferCreator {
public:
    // makeSniffer's sniffer reporting to resolver; empty when it cannot be allocated. The script
    // collector is not used.
    std::shared_ptr<JProxySnifferBase> createSniffer(IProxyResolver* resolver,
                                                     IScriptCollector* collector) const override;

protected:
    // A new sniffer of the creator's source; empty when it cannot be allocated.
    virtual std::shared_ptr<JDirectProxySniffer> makeSniffer() const = 0;
};

}  // namespace sockets::jinet
