// The HTTP/1.1 policy with fixed values: "Accept" "*/*", "Connection" "close" and "User-Agent"
// "Mozilla/4.0 (compatible)"; no "Proxy-Connection".
#pragma once

#include "sockets/jhttp/JHttp11Policy.h"

namespace sockets::jhttp {

class JHttp11BasicPolicy : public JHttp11Policy {
public:
    explicit JHttp11BasicPolicy(const char* host);
};

}  // namespace sockets::jhttp
