// The names of the spec model's enumerations, as log lines and the authenticators know them.
// Each returns a static text, never null; values outside a table get its fallback.
#pragma once

#include <cstdint>

namespace sockets::jinet {

// 1 "Direct", 2 "Proxy", 4 "SOCKS", 8 "Transparent", 32 "SSL", else "none".
const char* getConnectionTypeName(uint32_t type);
// 1 "Manual", 2 "LastGood", 3 "Active", 4 "CDA", else "unknown".
const char* getSpecSourceName(uint32_t source);
// 0 "None", 1 "HTTP", 2 "SOCKS", else "Unknown".
const char* getProxyKindName(uint32_t kind);
// The authenticator serving the scheme: 1 and 2 "Basic", 3 to 5 "NTLM", else "".
const char* getAuthFactoryName(uint32_t scheme);

}  // namespace sockets::jinet
