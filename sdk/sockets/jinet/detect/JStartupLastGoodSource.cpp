/*
 * Reads the protocol's last good connection spec from the spec store, and reports nothing when no
 * store is set.
 */
#include "sockets/jinet/detect/JStartupLastGoodSource.h"

#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

bool JStartupLastGoodSource::readSpec(JPersistSpec& out) {
    return getSpecStore() != nullptr && getSpecStore()->readLastGoodSpec(getProtocol(), out);
}

}  // namespace sockets::jinet
