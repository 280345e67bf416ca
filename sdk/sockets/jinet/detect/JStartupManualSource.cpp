/*
 * Reads the protocol's manual connection spec from the spec store, and reports nothing when no
 * store is set.
 */
#include "sockets/jinet/detect/JStartupManualSource.h"

#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

bool JStartupManualSource::readSpec(JPersistSpec& out) {
    return getSpecStore() != nullptr && getSpecStore()->readManualSpec(getProtocol(), out);
}

}  // namespace sockets::jinet
