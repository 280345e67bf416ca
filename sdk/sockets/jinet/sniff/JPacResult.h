// Reads the answer of a proxy script ("PROXY host:port; SOCKS host:port; DIRECT") into the proxies it
// names: PROXY and HTTP entries as HTTP proxies (level delta 0), SOCKS, SOCKS4 and SOCKS5 entries
// as SOCKS proxies (delta -5). An HTTPS entry names a proxy spoken to over TLS, which this library
// does not do: it is skipped with one log line rather than used in clear. DIRECT, unknown words,
// entries without a host, with an "@" in it (user information, "user:password@host"; logged once by
// the entry's word alone) or without a port from 1 to 65535 name nothing. The answer is outside input (a
// downloaded script wrote it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JProxyHostPort.h"

namespace sockets::jinet {

struct JPacResultEntry {
    JProxyHostPort proxy;
    int32_t delta = 0;
};

class JPacResult {
public:
    // The proxies answer names, in its order.
    static std::vector<JPacResultEntry> parse(const std::string& answer);
};

}  // namespace sockets::jinet
