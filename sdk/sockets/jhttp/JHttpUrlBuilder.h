// A valid "http" URL made from its parts. The texts are taken as they are, except that one "/" in
// front of the path is dropped, so that a request target such as "/" or "/a?b" comes back whole
// from getResource.
#pragma once

#include <cstdint>

#include "sockets/jhttp/JHttpUrl.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jhttp {

class JHttpUrlBuilder : public JHttpUrl {
public:
    // Null texts give empty parts; fragment may be null.
    JHttpUrlBuilder(const char* host, uint16_t port, const char* path, const char* fragment);
    // The same with the address's text as the host (an IPv6 address without brackets).
    JHttpUrlBuilder(jscheduler::IPV4 address, uint16_t port, const char* path, const char* fragment);
    JHttpUrlBuilder(const jscheduler::IPV6& address, uint16_t port, const char* path, const char* fragment);
};

}  // namespace sockets::jhttp
