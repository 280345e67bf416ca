/*
 * Implements the value operations of the proxy-authentication info: zeroing enum fields that fall
 * outside their known values, naming the scheme, and a binary record. serialize writes the fields
 * in a fixed order (status, scheme, credential kind, challenge) and parse reads them back in that
 * same order, so the two must change together.
 */
#include "sockets/jinet/connect/JAuthInfo.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

JAuthInfo JAuthInfo::normalized() const {
    JAuthInfo out = *this;
    // Only the two challenge statuses survive; any other value, say 403, becomes 0.
    if (status != eAuthStatusServer && status != eAuthStatusProxy) {
        out.status = eAuthStatusNone;
    }
    // The range test depends on the schemes being numbered contiguously from Basic to Negotiate;
    // any value outside that range is zeroed.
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

QDResult JAuthInfo::serialize(QDMemWriter& writer) const {
    QD_RETURN_IF_ERROR(writer.write(status));
    QD_RETURN_IF_ERROR(writer.write(scheme));
    QD_RETURN_IF_ERROR(writer.write(credentialKind));
    QD_RETURN_IF_ERROR(writer.writeString(challenge));
    return QDError::eNoError;
}

QDResult JAuthInfo::parse(QDMemReader& reader) {
    // Reads into a temporary, so a record cut short leaves this object as it was; the assignment
    // at the end stores all four fields together.
    JAuthInfo read;
    QD_RETURN_IF_ERROR(reader.read(read.status));
    QD_RETURN_IF_ERROR(reader.read(read.scheme));
    QD_RETURN_IF_ERROR(reader.read(read.credentialKind));
    QD_RETURN_IF_ERROR(reader.readString(read.challenge));
    *this = read;
    return QDError::eNoError;
}

// The challenge text is compared as well, so two infos that differ only in realm are unequal.
bool JAuthInfo::operator==(const JAuthInfo& other) const {
    return status == other.status && scheme == other.scheme && credentialKind == other.credentialKind &&
           challenge == other.challenge;
}

}  // namespace sockets::jinet
