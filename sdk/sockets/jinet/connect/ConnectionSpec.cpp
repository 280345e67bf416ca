/*
 * Converts a ConnectionSpec to and from its big-endian record, and renders its type, proxy kind
 * and proxy address as text. serialize and parse walk the fields in the same fixed order, so a
 * field added to one must be added to the other at the same place. The proxy IPv4 is the only
 * field converted on the way, through the two helpers below. The address flags are neither written
 * nor read. Both methods stop at the first failing write or read and return its code.
 */
#include "sockets/jinet/connect/ConnectionSpec.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

using jscheduler::IPV4;
using jscheduler::JDnsUtil;

// The record's number for an address: its network-order bytes read little-endian.
uint32_t ipv4ToRecord(IPV4 address) {
    uint8_t bytes[sizeof(address)];
    std::memcpy(bytes, &address, sizeof(address));
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of ipv4ToRecord: the lowest byte of the value becomes the first byte of the address,
// so 0x0100A8C0 reads back as 192.168.0.1.
IPV4 ipv4FromRecord(uint32_t value) {
    const uint8_t bytes[sizeof(IPV4)] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                         static_cast<uint8_t>(value >> 16),
                                         static_cast<uint8_t>(value >> 24)};
    IPV4 address = 0;
    std::memcpy(&address, bytes, sizeof(address));
    return address;
}

}  // namespace

// Matches whole values only, so a combination such as 3 gives Unknown rather than a list of types.
const char* getConnectionTypeText(uint32_t type) {
    switch (type) {
        case eConnectionDirect:
            return "Direct";
        case eConnectionHttpProxy:
            return "via HTTP proxy";
        case eConnectionSocksProxy:
            return "via SOCKS proxy";
        case eConnectionTransparentProxy:
            return "via transparent HTTP proxy";
        case eConnectionSsl:
            return "SSL";
        default:
            return "Unknown";
    }
}

const char* getProxyKindText(uint32_t kind) {
    switch (kind) {
        case eProxyHttp:
            return "HTTP";
        case eProxySocks:
            return "SOCKS";
        default:
            return "None";
    }
}

// Differs from getProxyKindText only for HTTP, which is labelled PROXY here.
const char* getProxyKindLabel(uint32_t kind) {
    switch (kind) {
        case eProxyHttp:
            return "PROXY";
        case eProxySocks:
            return "SOCKS";
        default:
            return "None";
    }
}

QDResult ConnectionSpec::serialize(QDMemWriter& writer) const {
    QD_RETURN_IF_ERROR(writer.write(type));
    QD_RETURN_IF_ERROR(writer.write(protocol));
    QD_RETURN_IF_ERROR(writer.write(port));
    QD_RETURN_IF_ERROR(writer.write(proxyPort));
    QD_RETURN_IF_ERROR(writer.writeString(proxyHost));
    // Goes through ipv4ToRecord so that its bytes come out in the same order on every host.
    QD_RETURN_IF_ERROR(writer.write(ipv4ToRecord(proxyIpv4)));
    // The IPv6 goes as its 16 raw bytes, with no length before them.
    QD_RETURN_IF_ERROR(writer.writeBytes(proxyIpv6.data(), proxyIpv6.size()));
    QD_RETURN_IF_ERROR(writer.write(proxyKind));
    QD_RETURN_IF_ERROR(writer.write(rank));
    QD_RETURN_IF_ERROR(writer.write(detectionFlags.word0));
    QD_RETURN_IF_ERROR(writer.write(detectionFlags.word1));
    // The auth info writes its own record here, so any change to its layout shifts the offsets of
    // every later field.
    QD_RETURN_IF_ERROR(authInfo.serialize(writer));
    QD_RETURN_IF_ERROR(writer.write(opaqueValue));
    // The count goes before the values so that parse knows how many to read.
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint32_t>(opaqueValues.size())));
    for (const uint32_t value : opaqueValues) {
        QD_RETURN_IF_ERROR(writer.write(value));
    }
    return QDError::eNoError;
}

QDResult ConnectionSpec::parse(QDMemReader& reader) {
    QD_RETURN_IF_ERROR(reader.read(type));
    QD_RETURN_IF_ERROR(reader.read(protocol));
    QD_RETURN_IF_ERROR(reader.read(port));
    QD_RETURN_IF_ERROR(reader.read(proxyPort));
    QD_RETURN_IF_ERROR(reader.readString(proxyHost));
    // Read into a local first, because the record holds the converted number and not the address.
    uint32_t recordedIpv4 = 0;
    QD_RETURN_IF_ERROR(reader.read(recordedIpv4));
    proxyIpv4 = ipv4FromRecord(recordedIpv4);
    QD_RETURN_IF_ERROR(reader.readBytes(proxyIpv6.data(), proxyIpv6.size()));
    QD_RETURN_IF_ERROR(reader.read(proxyKind));
    QD_RETURN_IF_ERROR(reader.read(rank));
    QD_RETURN_IF_ERROR(reader.read(detectionFlags.word0));
    QD_RETURN_IF_ERROR(reader.read(detectionFlags.word1));
    QD_RETURN_IF_ERROR(authInfo.parse(reader));
    QD_RETURN_IF_ERROR(reader.read(opaqueValue));
    // Emptied before the count is read, so old values never survive a parse, even when the count
    // itself is missing.
    opaqueValues.clear();
    uint32_t count = 0;
    QD_RETURN_IF_ERROR(reader.read(count));
    // Outside input: the count reserves nothing, and a short record fails at its first missing value.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        QD_RETURN_IF_ERROR(reader.read(value));
        opaqueValues.push_back(value);
    }
    return QDError::eNoError;
}

const char* ConnectionSpec::getProxyKindText() const {
    return sockets::jinet::getProxyKindText(proxyKind);
}

QDString ConnectionSpec::getProxyAddressText() const {
    // Only the IPv6 bit of the address flags counts here; other bits are ignored.
    const bool useIpv6 = (addressFlags & eAddressIpv6) != 0;
    // Without a host, the IPv6 text is bracketed, as in [2001:db8::7]; the IPv4 text is not.
    if (proxyHost.isEmpty() == QDStatus::eYes) {
        return useIpv6 ? "[" + JDnsUtil::ipv6ToString(proxyIpv6) + "]" : JDnsUtil::ipv4ToString(proxyIpv4);
    }
    // With a host, the address goes inside angle brackets after it, and an IPv6 address gets no
    // square brackets, as in proxy<2001:db8::7>.
    const QDString address = useIpv6 ? JDnsUtil::ipv6ToString(proxyIpv6) : JDnsUtil::ipv4ToString(proxyIpv4);
    return proxyHost + "<" + address + ">";
}

}  // namespace sockets::jinet
