// Test helper: a public connection spec with every field away from its default. For test programs
// only.
#pragma once

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"

namespace sockets::jinet::testing {

// An HTTPS spec through the HTTP proxy proxy.example.com:8080 (10.1.2.3, 2001:db8::7), reached by
// name over IPv6, with NTLM credentials from the store and three opaque values.
inline ConnectionSpec sampleConnectionSpec() {
    ConnectionSpec spec;
    spec.type = 2;
    spec.protocol = 3;
    spec.port = 443;
    spec.proxyPort = 8080;
    spec.proxyIpv4 = ipv4("10.1.2.3");
    spec.proxyIpv6 = ipv6("2001:db8::7");
    spec.proxyHost = "proxy.example.com";
    spec.proxyKind = 1;
    spec.rank = 203;
    spec.addressFlags = 3;
    spec.detectionFlags = JDetectionFlags(0x1040, 0x2);
    spec.authInfo.status = 407;
    spec.authInfo.scheme = 3;
    spec.authInfo.credentialKind = 2;
    spec.authInfo.challenge = "NTLM";
    spec.opaqueValue = 0xDEADBEEF;
    spec.opaqueValues = {1, 0xFFFFFFFF, 7};
    return spec;
}

}  // namespace sockets::jinet::testing
