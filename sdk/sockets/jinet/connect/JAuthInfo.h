// The proxy authentication a connection spec needs: the status of the challenge that chose it
// (401 server, 407 proxy), the scheme, where the credentials come from, and the challenge text
// (the scheme token and its parameters, realm included). A plain value.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDMemReader;
class QDMemWriter;

namespace sockets::jinet {

class JAuthInfo {
public:
    // All 0, empty challenge.
    JAuthInfo() = default;

    // A copy in which a status other than 401 or 407, a scheme outside 1-5 and a credential kind
    // other than 1 or 2 are 0; every conversion of a spec passes its auth info through this.
    JAuthInfo normalized() const;
    // 1 "Basic", 2 "Digest", 3 "NTLM", 4 "Kerberos", 5 "Negotiate", else "Unknown".
    const char* getSchemeName() const;

    // The record: status, scheme and credential kind as big-endian u32, then the challenge as a
    // string record (u32 byte count with the terminator, the UTF-8 bytes, a zero byte). 2000, or
    // the failing write's code; what was written stays.
    QDResult serialize(QDMemWriter& writer) const;
    // Reads the record, storing all four fields only once the challenge was read: 2000, or 2014
    // for a record cut short (the fields then unchanged). Values are taken as they are.
    QDResult parse(QDMemReader& reader);

    bool operator==(const JAuthInfo& other) const;
    bool operator!=(const JAuthInfo& other) const { return !(*this == other); }

    uint32_t status = 0;          // EAuthStatus
    uint32_t scheme = 0;          // EAuthScheme
    uint32_t credentialKind = 0;  // EJInetCredentialKind
    QDString challenge;           // the challenge header value; may be empty
};

}  // namespace sockets::jinet
