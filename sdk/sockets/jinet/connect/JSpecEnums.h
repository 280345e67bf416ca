// The enumerations of the connection-spec model. Every field that holds one is a u32, since
// records and conversions carry values outside the lists; the conversions normalise them.
#pragma once

#include <cstdint>

namespace sockets::jinet {

// How a connection is made: single bits, never combined.
enum EJInetConnectionType : uint32_t {
    eConnectionNone = 0,
    eConnectionDirect = 1,
    eConnectionHttpProxy = 2,
    eConnectionSocksProxy = 4,
    eConnectionTransparentProxy = 8,  // an HTTP proxy the network puts in the way
    eConnectionSsl = 32,              // direct, in TLS
};

// The port of the target that a transparent proxy in the way answers on.
constexpr uint16_t kTransparentProxyPort = 80;

enum EJInetProtocol : uint32_t {
    eProtocolHttp = 0,
    eProtocolJedi = 1,
    eProtocolUdp = 2,
    eProtocolHttps = 3,
    eProtocolNone = 0xFFFFFFFF,
};

enum EProxyKind : uint32_t {
    eProxyNone = 0,
    eProxyHttp = 1,
    eProxySocks = 2,
};

enum EAuthScheme : uint32_t {
    eAuthNone = 0,
    eAuthBasic = 1,
    eAuthDigest = 2,
    eAuthNtlm = 3,
    eAuthKerberos = 4,
    eAuthNegotiate = 5,
};

enum EJInetCredentialKind : uint32_t {
    eCredentialNone = 0,
    eCredentialLogon = 1,  // the operating system's own credentials
    eCredentialUser = 2,   // credentials from the proxy credentials store
};

// Where a spec came from.
enum ESpecSource : uint32_t {
    eSourceUnset = 0,
    eSourceManual = 1,
    eSourceLastGood = 2,
    eSourceActive = 3,
    eSourceCda = 4,  // the connection detection
};

// The authentication statuses of a spec: none, or the HTTP status of the challenge.
enum EAuthStatus : uint32_t {
    eAuthStatusNone = 0,
    eAuthStatusServer = 401,
    eAuthStatusProxy = 407,
};

// The address flags of a spec's public and persisted forms.
enum EAddressFlag : uint32_t {
    eAddressByName = 0x1,  // the target is reached by resolving its host name
    eAddressIpv6 = 0x2,    // IPv6 target addresses; also which proxy address is meant
};

}  // namespace sockets::jinet
