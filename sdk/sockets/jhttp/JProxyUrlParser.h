// A proxy setting read from text written as host, ":" and port, such as " proxy : 3128 " or
// "[fe80::1]:8080". No scheme, no path, no user information: a text with an "@" names no proxy.
// Valid only with a host and a port from 1 to 65534.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpUrl.h"

namespace sockets::jhttp {

class JProxyUrlParser : public JHttpUrl {
public:
    explicit JProxyUrlParser(const QDString& text);
};

}  // namespace sockets::jhttp
