#include "sockets/jinet/sniff/JDirectProxySnifferCreator.h"

namespace sockets::jinet {

std::shared_ptr<JProxySnifferBase> JDirectProxySnifferCreator::createSniffer(IProxyResolver* resolver,
                                                                             IScriptCollector*) const {
    const std::shared_ptr<JDirectProxySniffer> sniffer = makeSniffer();
    if (sniffer != nullptr) {
        sniffer->setResolver(resolver);
    }
    return sniffer;
}

}  // namespace sockets::jinet
