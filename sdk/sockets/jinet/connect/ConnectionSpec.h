// The public, flat form of a connection spec, which the connection core hands to code outside
// itself (the connection-spec monitor copies what it needs), and its big-endian record. Made from
// a JConnectionSpec and back by the conversions there. Held by shared pointer; a plain value.
//
// The record, all integers big-endian (N and M the two strings' byte counts with their zero
// bytes, K the number of opaque values), 76 + N + M + 4K bytes, with no header of its own:
//   0 type, 4 protocol, 8 port (u16), 10 proxy port (u16), 12 N, 16 the proxy host,
//   16+N proxy IPv4, 20+N proxy IPv6 (16 bytes as they are), 36+N proxy kind, 40+N rank,
//   44+N and 48+N the two detection-flag words, 52+N the JAuthInfo record (16 + M bytes),
//   68+N+M the opaque value, 72+N+M K, 76+N+M the K opaque values.
// The address flags are not recorded. The proxy IPv4 goes as the number its network-order bytes
// make read little-endian, so 192.168.0.1 is written 01 00 A8 C0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/JAuthInfo.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jscheduler/JDnsTypes.h"

class QDMemReader;
class QDMemWriter;

namespace sockets::jinet {

// 1 "Direct", 2 "via HTTP proxy", 4 "via SOCKS proxy", 8 "via transparent HTTP proxy", 32 "SSL",
// else "Unknown".
const char* getConnectionTypeText(uint32_t type);
// 1 "HTTP", 2 "SOCKS", else "None".
const char* getProxyKindText(uint32_t kind);
// 1 "PROXY", 2 "SOCKS", else "None".
const char* getProxyKindLabel(uint32_t kind);

class ConnectionSpec {
public:
    // Every field at its default.
    ConnectionSpec() = default;

    // Writes the record at the writer's position: 2000, or the first failing write's code (2007
    // without a block, 2014 past the writer's limit); what was written stays.
    QDResult serialize(QDMemWriter& writer) const;
    // Reads the record at the reader's position, each field stored as soon as it is read (the auth
    // info all at once): 2000, or 2014 for a record cut short, the fields read so far replaced and
    // the rest as they were; the opaque list is emptied before K and holds the values read. Values
    // are taken as they are; K reserves nothing. The address flags stay as they were.
    QDResult parse(QDMemReader& reader);

    const char* getTypeText() const { return getConnectionTypeText(type); }
    const char* getProxyKindText() const;
    // Without a proxy host: the proxy IPv4 dotted, or with the IPv6 flag "[" the IPv6 text "]";
    // with one: the host, "<", the IPv4 (or with the flag the IPv6) text, ">".
    QDString getProxyAddressText() const;

    uint32_t type = eConnectionNone;    // EJInetConnectionType
    uint32_t protocol = eProtocolNone;  // EJInetProtocol
    uint16_t port = 0;                  // the target's
    uint16_t proxyPort = 0;
    jscheduler::IPV4 proxyIpv4 = 0;   // network order; 0 none
    jscheduler::IPV6 proxyIpv6 = {};  // network order; all zero none
    QDString proxyHost;
    uint32_t proxyKind = eProxyNone;  // EProxyKind
    uint32_t rank = 0;                // JSpecRank::getValue of the internal spec
    uint32_t addressFlags = 0;        // EAddressFlag bits
    JDetectionFlags detectionFlags;
    JAuthInfo authInfo;
    uint32_t opaqueValue = 0;            // carried for code outside the core, never read here
    std::vector<uint32_t> opaqueValues;  // the same
};

using ConnectionSpecPtr = std::shared_ptr<ConnectionSpec>;

}  // namespace sockets::jinet
