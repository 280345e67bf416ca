/*
 * Converts between the public ConnectionSpec and JConnectionSpec. Type, protocol and proxy kind
 * pass through the same three filters in both directions, so a value outside the known set never
 * survives a conversion either way, while port, flags and proxy places are copied as they are.
 */
#include "sockets/jinet/connect/JConnectionSpec.h"

#include <new>

namespace sockets::jinet {

namespace {

// Only the five listed types are kept; 3 or 16, for instance, become eConnectionNone.
uint32_t knownType(uint32_t type) {
    switch (type) {
        case eConnectionDirect:
        case eConnectionHttpProxy:
        case eConnectionSocksProxy:
        case eConnectionTransparentProxy:
        case eConnectionSsl:
            return type;
        default:
            return eConnectionNone;
    }
}

// Depends on protocols being numbered from 0 up to eProtocolHttps; anything above, such as 7,
// becomes eProtocolNone, which the tests show as 0xFFFFFFFF.
uint32_t knownProtocol(uint32_t protocol) {
    return protocol <= eProtocolHttps ? protocol : static_cast<uint32_t>(eProtocolNone);
}

uint32_t knownProxyKind(uint32_t kind) {
    return kind == eProxyHttp || kind == eProxySocks ? kind : static_cast<uint32_t>(eProxyNone);
}

}  // namespace

JConnectionSpec::JConnectionSpec(const ConnectionSpec& spec)
    : type(knownType(spec.type)),
      protocol(knownProtocol(spec.protocol)),
      port(spec.port),
      resolveByName((spec.addressFlags & eAddressByName) != 0),
      ipv6((spec.addressFlags & eAddressIpv6) != 0),
      proxy(knownProxyKind(spec.proxyKind), spec.proxyHost, spec.proxyIpv4, spec.proxyIpv6, spec.proxyPort),
      detectionFlags(spec.detectionFlags),
      authInfo(spec.authInfo.normalized()),
      source(eSourceManual) {
    // The public rank is read as signed; the tests show 0x80000000 giving level 0 and 0x7FFFFFFF
    // kept.
    rank.addToLevel(static_cast<int32_t>(spec.rank));
}

ConnectionSpecPtr JConnectionSpec::toConnectionSpec() const {
    // nothrow new, so a failed allocation comes back as an empty pointer instead of an exception.
    ConnectionSpecPtr spec(new (std::nothrow) ConnectionSpec());
    if (spec == nullptr) {
        return nullptr;
    }
    spec->type = knownType(type);
    spec->protocol = knownProtocol(protocol);
    spec->port = port;
    spec->addressFlags = getAddressFlags();
    // Kind 0 leaves every proxy field at its default; an unknown kind such as 7 still copies host,
    // addresses and port, but its kind goes out as 0.
    if (proxy.kind != eProxyNone) {
        spec->proxyKind = knownProxyKind(proxy.kind);
        spec->proxyHost = proxy.hostName;
        spec->proxyIpv4 = proxy.ipv4;
        spec->proxyIpv6 = proxy.ipv6;
        spec->proxyPort = proxy.port;
    }
    spec->rank = rank.getValue();
    spec->detectionFlags = detectionFlags;
    spec->authInfo = authInfo.normalized();
    return spec;
}

uint32_t JConnectionSpec::getAddressFlags() const {
    return (resolveByName ? static_cast<uint32_t>(eAddressByName) : 0) |
           (ipv6 ? static_cast<uint32_t>(eAddressIpv6) : 0);
}

}  // namespace sockets::jinet
