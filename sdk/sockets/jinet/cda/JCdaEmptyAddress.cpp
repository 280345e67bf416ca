/*
 * Builds the address a CDA run reports when it ends on none; with a null configuration it gets no
 * resolver.
 */
#include "sockets/jinet/cda/JCdaEmptyAddress.h"

#include <memory>

#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

JAddressPtr makeCdaEmptyAddress(const JInetConfig* config) {
    return std::make_shared<JAddress>(config != nullptr ? config->getAddressResolver() : nullptr, QDString(),
                                      0, jscheduler::IPV6{});
}

}  // namespace sockets::jinet
