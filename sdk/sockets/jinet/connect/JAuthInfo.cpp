#include "sockets/jinet/connect/JAuthInfo.h"

#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

JAuthInfo JAuthInfo::normalized() const {
    JAuthInfo out = *this;
    if (status != eAuthStatusServer && status != eAuthStatusProxy) {
        out.status = eAuthStatusNone;
    }
    if (scheme < eAuthBasic || scheme > eAuthNegotiate) {
        out.scheme = eAuthNone;
    }
    if (credentialKind != eCredentialLogon && credentialKind != eCredentialUser) {
        out.credentialKind = eCredentialNone;
    }
    return out;
}

const char* JAuthInfo::getSchemeName() const {
    switch (scheme) {
        case eAuthBasic:
            return "Basic";
        case eAuthDigest:
            return "Digest";
        case eAuthNtlm:
            return "NTLM";
        case eAuthKerberos:
            return "Kerberos";
        case eAuthNegotiate:
            return "Negotiate";
        default:
            return "Unknown";
    }
}

bool JAuthInfo::operator==(const JAuthInfo& other) const {
    return status == other.status && scheme == other.scheme && credentialKind == other.credentialKind &&
           challenge == other.challenge;
}

}  // namespace sockets::jinet
