/*
 * Copies a connection spec into its stored form; the address flags and the detection mask come
 * from the spec's getters.
 */
#include "sockets/jinet/connect/JPersistSpec.h"

#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jinet {

JPersistSpec::JPersistSpec(const JConnectionSpec& spec)
    : type(spec.type),
      protocol(spec.protocol),
      port(spec.port),
      addressFlags(spec.getAddressFlags()),
      proxy(spec.proxy),
      detectionMask(spec.detectionFlags.getMask()),
      source(spec.source) {}

}  // namespace sockets::jinet
