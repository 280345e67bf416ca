/*
 * Holds the seven values passed to the constructor, unchanged, for the header's const getters, and
 * reports itself as the product-configuration service, 202.
 */
#include "sockets/jinet/interface/JInetProductConfig.h"

#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

// Members are initialised in declaration order, which matches this list.
JInetProductConfig::JInetProductConfig(TEntry storageScope, TEntry secondaryScope, const char* registryPath,
                                       const char* oldRegistryPath, const char* webAddress, bool switchA,
                                       bool switchB)
    : storageScope_(storageScope),
      secondaryScope_(secondaryScope),
      registryPath_(registryPath),
      oldRegistryPath_(oldRegistryPath),
      webAddress_(webAddress),
      switchA_(switchA),
      switchB_(switchB) {}

uint32_t JInetProductConfig::getServiceId() const {
    return eServiceProductConfig;
}

}  // namespace sockets::jinet
