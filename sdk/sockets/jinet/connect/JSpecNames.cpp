/*
 * Maps the spec model's numeric enumeration values to fixed names for logs and for choosing an
 * authenticator. Each switch returns a string literal and ends in a fallback name.
 */
#include "sockets/jinet/connect/JSpecNames.h"

#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

const char* getConnectionTypeName(uint32_t type) {
    switch (type) {
        case eConnectionDirect:
            return "Direct";
        case eConnectionHttpProxy:
            return "Proxy";
        case eConnectionSocksProxy:
            return "SOCKS";
        case eConnectionTransparentProxy:
            return "Transparent";
        case eConnectionSsl:
            return "SSL";
        // Type values are single bits, so a combination such as 3 is no type and lands here as
        // "none".
        default:
            return "none";
    }
}

const char* getSpecSourceName(uint32_t source) {
    switch (source) {
        case eSourceManual:
            return "Manual";
        case eSourceLastGood:
            return "LastGood";
        case eSourceActive:
            return "Active";
        case eSourceCda:
            return "CDA";
        default:
            return "unknown";
    }
}

const char* getProxyKindName(uint32_t kind) {
    switch (kind) {
        case eProxyNone:
            return "None";
        case eProxyHttp:
            return "HTTP";
        case eProxySocks:
            return "SOCKS";
        default:
            return "Unknown";
    }
}

const char* getAuthFactoryName(uint32_t scheme) {
    switch (scheme) {
        // Schemes share factories: Digest goes with Basic, and Kerberos and Negotiate go with
        // NTLM. An unknown scheme gives an empty name, not null.
        case eAuthBasic:
        case eAuthDigest:
            return "Basic";
        case eAuthNtlm:
        case eAuthKerberos:
        case eAuthNegotiate:
            return "NTLM";
        default:
            return "";
    }
}

}  // namespace sockets::jinet
