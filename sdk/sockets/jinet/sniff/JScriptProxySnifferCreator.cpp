/*
 * Builds a script sniffer through the subclass's makeSniffer and hands it the run's script
 * collector. A failed allocation returns an empty pointer.
 */
#include "sockets/jinet/sniff/JScriptProxySnifferCreator.h"

namespace sockets::jinet {

std::shared_ptr<JProxySnifferBase> JScriptProxySnifferCreator::createSniffer(
    IProxyResolver*, IScriptCollector* collector) const {
    const std::shared_ptr<JScriptProxySniffer> sniffer = makeSniffer();
    if (sniffer != nullptr) {
        sniffer->setScriptCollector(collector);
    }
    return sniffer;
}

}  // namespace sockets::jinet
