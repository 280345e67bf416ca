// The proxy authentication a connection spec needs: the status of the challenge that chose it
// (401 server, 407 proxy), the scheme, where the credentials come from, and the challenge text
// (the scheme token and its parameters, realm included). A plain value.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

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

    bool operator==(const JAuthInfo& other) const;
    bool operator!=(const JAuthInfo& other) const { return !(*this == other); }

    uint32_t status = 0;          // EAuthStatus
    uint32_t scheme = 0;          // EAuthScheme
    uint32_t credentialKind = 0;  // EJInetCredentialKind
    QDString challenge;           // the challenge header value; may be empty
};

}  // namespace sockets::jinet
