// A self-contained copy of what code outside the connection core learns of a JEDI connection
// spec: its connection and proxy fields and the proxy credentials that came with it, in a record
// of its own. The credentials are secure texts (wiped before release, printed "(secure)"), and so
// is every block this writes into. A plain value; one thread at a time.
//
// The record, integers big-endian, strings as string records (u32 count = UTF-8 bytes + 1, the
// bytes, a zero byte), with no header, version or length: connectionType (low 16 bits),
// targetPort, proxyPort (2 bytes each), proxyHost, proxyIpv4 (4 bytes), proxyIpv6 (16 bytes as
// stored), ipFlags (4 bytes), authStatus, authScheme and credentialKind (low 16 bits, 2 bytes
// each), then the three credential texts.
#pragma once

#include <array>
#include <cstdint>

#include "comm/inetapi/ISerializableConnectionSpec.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace InetAPI {

class SerializableConnectionSpec : public ISerializableConnectionSpec {
public:
    // Every number 0, every text empty, the credential texts secure.
    SerializableConnectionSpec();

    // The fields in record order: 2000, or the first failing write's code (2007 without a block,
    // 2014 past the writer's limit), what was written staying. The writer's block is made secure
    // before anything is written.
    QDResultCode serialize(QDMemWriter& writer) const override;
    // The fields in record order, the 16-bit ones widened, each kept as soon as it is read: 2000,
    // or 2014 when the data ends early (a reader without a block is empty), the fields read so far
    // replaced and the rest as they were. A string count beyond the bytes left allocates nothing.
    QDResultCode parse(QDMemReader& reader) override;

    uint32_t connectionType = 0;  // EJInetConnectionType; recorded in 16 bits
    uint16_t targetPort = 0;
    uint16_t proxyPort = 0;
    QDString proxyHost;
    uint32_t proxyIpv4 = 0;                  // as the connection spec holds it (network order)
    std::array<uint8_t, 16> proxyIpv6 = {};  // network order; all zero none
    uint32_t ipFlags = 0;                    // 1 IPv4, 2 IPv6
    uint32_t authStatus = 0;                 // 0, 401 or 407; recorded in 16 bits
    uint32_t authScheme = 0;                 // EAuthScheme; recorded in 16 bits
    uint32_t credentialKind = 0;             // recorded in 16 bits
    // Domain, user name and password, in the order the monitor host hands them; always secure.
    std::array<QDString, 3> credentials;

private:
    // The two directions with the failure's path, which the record operations answer as a code.
    QDResult writeFields(QDMemWriter& writer) const;
    QDResult readFields(QDMemReader& reader);
};

}  // namespace InetAPI
