/*
 * Names the Registry creator and makes its sniffer bound to the creator's configuration.
 */
#include "sockets/jinet/sniff/JRegistrySnifferCreator.h"

#include <new>

#include "sockets/jinet/sniff/JRegistrySniffer.h"

namespace sockets::jinet {

const char* JRegistrySnifferCreator::getName() const {
    return "Registry";
}

std::shared_ptr<JDirectProxySniffer> JRegistrySnifferCreator::makeSniffer() const {
    // A failed allocation yields null, which is returned as is.
    std::shared_ptr<JRegistrySniffer> sniffer(new (std::nothrow) JRegistrySniffer());
    if (sniffer != nullptr) {
        sniffer->setConfig(config_);
    }
    return sniffer;
}

}  // namespace sockets::jinet
